// Names from outside (an argument, a pack's entry) as a message may show them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dos {

// A name as a message or JSON may show it: every byte that is not printable UTF-8 (control
// bytes, DEL, C1 controls, broken sequences) and the backslash become \xNN, so that a name
// cannot set the terminal's title, clear it or write its clipboard, and reads back unambiguous.
std::string escaped_name(const std::string& name);

// The parts of a name stored in a pack, as a path inside the pack: '/' and '\' separate them,
// empty parts and "." are dropped. Nothing when the name would leave the pack or names
// nothing (empty, absolute, a drive such as "C:", a ".." part). The parts keep their bytes
// (DOS shows a control byte as its glyph); ansishot makes them file names of its own.
std::optional<std::vector<std::string>> pack_path(const std::string& stored_name);

}  // namespace dos
