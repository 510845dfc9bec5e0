// A ZIP pack as a read-only folder of DOS (through libarchive), its files read on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/files.h"
#include "dos/names.h"

namespace dos {

// The pack's largest file: DOS gives a file's length as a signed 32-bit number.
inline constexpr std::int64_t max_pack_file = 0x7FFFFFFF;
// At most this many files are taken from a pack, of at most this many entries read, and names
// at most this long; at most this many lines are kept of what was left out or damaged.
inline constexpr std::size_t max_pack_files = 65536;
inline constexpr std::size_t max_pack_entries = 4 * max_pack_files;
inline constexpr std::size_t max_pack_name = 1024;
inline constexpr std::size_t max_pack_lines = 100;

// What mounting a pack found: the folder, or why there is none, and the entries it left out.
struct PackMount {
  std::unique_ptr<Redirector> folder;  // nullptr when the pack cannot be read
  std::string error;                   // why, then
  std::vector<std::string> skipped;    // a line each: the entry (escaped) and why
  // The files that could not be read whole while the folder was in use, a line each (the
  // name, escaped, and what the library said), filled in as they are read.
  std::shared_ptr<const std::vector<std::string>> damaged;
};

// Reads the pack's directory and gives a folder of its files: those under its one top folder
// when it holds nothing else (a pack of "ART/..." lists ART's files), else its root. Names that
// would leave the pack, files too large for DOS, names too long and files past the limit are
// left out and said in `skipped`. The pack's host file stays open while the folder lives, so
// that a pack replaced meanwhile does not change what is read.
PackMount open_pack(const std::string& path);

}  // namespace dos
