// DOS file services over the host file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dos {

// Search attributes and file attributes.
inline constexpr std::uint8_t attr_readonly = 0x01;
inline constexpr std::uint8_t attr_hidden = 0x02;
inline constexpr std::uint8_t attr_system = 0x04;
inline constexpr std::uint8_t attr_directory = 0x10;
inline constexpr std::uint8_t attr_archive = 0x20;

// What find first / find next return, and the state of the search (DOS keeps it in the DTA).
struct FindData {
  std::string name;  // the whole host name, never cut to 8.3
  std::uint8_t attrib = 0;
  std::uint32_t size = 0;

  std::vector<std::string> matches;
  std::size_t next = 0;
};

// Find first: searches the current directory for names matching `pattern` (DOS wildcards *
// and ?, letter case ignored). Search attribute 0 finds ordinary files only; attr_directory
// adds directories and attr_hidden adds hidden files (names starting with a dot). Matches come
// in byte order of their names, the same on every search. Returns 0 and fills `fd`, or -1.
int findfirst(const char* pattern, FindData& fd, std::uint8_t search_attrib);
// Find next: the next match of the search that `fd` holds; 0, or -1 when none is left.
int findnext(FindData& fd);
// Whether `name` matches DOS wildcard `pattern`, letter case ignored.
bool wildcard_match(const char* pattern, const char* name);

// Names are matched as DOS matched them, letter case ignored: where the folder does not hold a
// name as written but holds exactly one entry that differs from it only in case, the name
// stands for that entry (exists, remove and create_text).

// Whether a file or directory of that name exists.
bool exists(const char* path);
// Deletes a file; false when it cannot. As DOS deletes only files, anything else of that name
// (a directory, a device such as /dev/full, a link) is left alone.
bool remove(const char* path);

// Handles. 0 to 4 are the standard handles; files opened here get 5 and up.
inline constexpr int first_file_handle = 5;

// Creates or truncates `path` as a text stream: every LF written goes to disk as CR LF, and no
// other byte is changed. An existing file keeps its name, whatever the case `path` gives it.
// Returns a handle, or -1.
int create_text(const char* path);
// Writes `n` bytes to a text stream. False once any write to it has failed.
bool write_text(int handle, const void* data, std::size_t n);
bool write_text(int handle, const char* s);

// Opens `path` for reading, untranslated (CR, LF and SUB are bytes like any other). A
// directory cannot be opened; anything else that is no ordinary file (a FIFO, a device) opens
// at once and reads as an empty file.
int open_read(const char* path);
inline constexpr int seek_set = 0;
inline constexpr int seek_cur = 1;
inline constexpr int seek_end = 2;
// Sets the position; returns the new position or -1.
std::int32_t seek(int handle, std::int32_t offset, int whence);
// The file's length in bytes, or -1.
std::int32_t filelength(int handle);
// 1 when the handle's position is at or past the end of the file as the file is now (it may
// have been cut short since it was opened), 0 before it, -1 for a handle that is not open.
int eof(int handle);
// At most this many files are open at once, as DOS's FILES= setting limited them.
inline constexpr int max_open_files = 64;

namespace detail {
// The unread part of each handle's read buffer, so that a one-byte read is a few instructions.
struct ReadWindow {
  const std::uint8_t* next = nullptr;
  const std::uint8_t* end = nullptr;
};
inline ReadWindow read_windows[max_open_files];
[[gnu::cold]] int read_slow(int handle, void* buffer, unsigned n);
}  // namespace detail

// Reads up to `n` bytes; returns how many (0 at the end of the file), or -1 on an error.
inline int read(int handle, void* buffer, unsigned n) {
  const auto i = static_cast<unsigned>(handle - first_file_handle);
  if (n == 1 && i < max_open_files) {
    detail::ReadWindow& w = detail::read_windows[i];
    if (w.next != w.end) {
      *static_cast<std::uint8_t*>(buffer) = *w.next++;
      return 1;
    }
  }
  return detail::read_slow(handle, buffer, n);
}
// Closes the handle, writing out what a text stream still holds. False when the handle was not
// open or any write to it failed.
bool close(int handle);

// Closes every handle (the program ended).
void close_all();

// ---- A folder mounted through a redirector ----
//
// The current folder can be one that DOS reaches through a redirector instead of the host's
// file system, as a network drive was reached: a ZIP pack, for instance (dos/pack.h). It is
// read-only: while it is mounted, searches list its entries, names are looked up in it alone
// (letter case ignored as above; no name reaches a file outside it), files open and read from
// it, and every create or remove fails as on a write-protected drive.

// A file of a mounted folder, open for reading from its first byte.
class RedirectedFile {
 public:
  virtual ~RedirectedFile() = default;
  // Reads up to `n` bytes from where the last read ended: how many, 0 at the end, -1 when the
  // rest cannot be read (the file then reads as ended).
  virtual long read(std::uint8_t* buffer, std::size_t n) = 0;
  // Back to the first byte; false when the file cannot be read again.
  virtual bool rewind() = 0;
  // The length in bytes, or -1 when it cannot be known.
  virtual std::int64_t size() = 0;
};

class Redirector {
 public:
  struct Entry {
    std::string name;  // the name as DOS gives it, never cut to 8.3; no '/' in it
    bool directory = false;
    std::uint32_t size = 0;
  };
  virtual ~Redirector() = default;
  // The entries of the folder, in byte order of their names.
  virtual const std::vector<Entry>& entries() const = 0;
  // Opens the file `name` of the folder (a name of entries(), or such a name in a sub-folder
  // as "SUB/NAME"), or gives nullptr.
  virtual std::unique_ptr<RedirectedFile> open(const std::string& name) = 0;
};

// Makes `folder` the current folder for every DOS file service until another is mounted;
// nullptr goes back to the host's current directory. Handles open on the folder before stay
// valid only until then: mount before the program starts.
void mount(std::unique_ptr<Redirector> folder);
bool mounted();

}  // namespace dos
