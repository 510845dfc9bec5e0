// Failures made to order, for the tests of the graphics library and of its callers: not part of
// the library that programs see.
#pragma once

namespace rtl {

// The next initgraph, or the next registerbgifont, fails with `errorcode`.
void fail_next_initgraph(int errorcode);
void fail_next_registerbgifont(int errorcode);

}  // namespace rtl
