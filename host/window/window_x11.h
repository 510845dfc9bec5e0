// What the window host asks of X11 itself, beside SDL.
#pragma once

namespace pc {

// SDL wakes a wait of its own by sending an event to its window; one sent as the window is
// being destroyed (at the program's end) fails with BadWindow, which Xlib's default handler
// turns into exit(1). Such errors are let pass; every other X error still ends the program as
// Xlib ends it.
void let_pass_wakeups_to_gone_windows();

}  // namespace pc
