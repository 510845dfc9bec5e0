// What a program's command line names as its place: a folder, a ZIP pack or a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace launch {

// Makes `operand` the place the program starts in, before it starts:
// - a folder becomes the current directory;
// - a pack (a file named *.zip, letter case ignored) is mounted read-only as DOS's current
//   folder (dos/pack.h), what it leaves out said by report_place();
// - any other file, where `file` is given, makes its folder the current directory and puts its
//   name in `*file`.
// Returns the exit status when the program cannot start there, after one line on standard
// error: 2, as for a wrong argument (no such name, not readable, a file where none is taken,
// a damaged pack).
std::optional<int> enter_operand(const std::string& operand, const char* program,
                                 std::string* file);

// After the run: what the place named had to say, on standard error, a line each (below the
// program's last screen, so that it stays in view): the entries of a pack left out, and those
// that could not be read whole.
void report_place(const char* program);

// Where `name` comes in DOS's listing of `pattern` in the current folder (find first, then
// find next, as a program lists it), and how many the listing holds; nothing when it is not
// listed.
struct ListingPlace {
  std::size_t index = 0;
  std::size_t count = 0;
};
std::optional<ListingPlace> listing_place(const char* pattern, const std::string& name);

}  // namespace launch
