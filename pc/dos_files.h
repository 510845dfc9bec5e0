// DOS file services over the host file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pc::dos {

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
int read_slow(int handle, void* buffer, unsigned n);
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
// Reads one byte: 0..255, or -1 at the end of the file or on an error. The same as a read of
// one byte, returning it rather than storing it, so that a caller's loop keeps it in a register.
inline int read_byte(int handle) {
  const auto i = static_cast<unsigned>(handle - first_file_handle);
  if (i < max_open_files) {
    detail::ReadWindow& w = detail::read_windows[i];
    if (w.next != w.end) return *w.next++;
  }
  std::uint8_t b;
  return detail::read_slow(handle, &b, 1) == 1 ? b : -1;
}

// Reads one handle a byte per request, for a loop that reads a file through and calls other
// routines between its reads: the same reads as read_byte(), but the position in the handle's
// buffer is kept in the reader, where the compiler can hold it in registers across those calls,
// and is given back to the handle whenever the buffer runs out and when the reader goes. While a
// reader reads a handle, nothing else reads, seeks or closes that handle.
class ByteReader {
 public:
  explicit ByteReader(int handle)
      : handle_(handle), slot_(static_cast<unsigned>(handle - first_file_handle)) {
    take_window();
  }
  ~ByteReader() { give_window(); }
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // The bytes that the next requests get from the buffer, without going to the file. A loop
  // may look at them and then make n requests as one with skip(n), n up to their number.
  std::span<const std::uint8_t> buffered() const {
    return {next_, static_cast<std::size_t>(end_ - next_)};
  }
  void skip(std::size_t n) { next_ += n; }
  // 0..255, or -1 at the end of the file or on an error.
  int read_byte() {
    if (next_ != end_) [[likely]]
      return *next_++;
    give_window();
    const int b = pc::dos::read_byte(handle_);
    take_window();
    return b;
  }

 private:
  void take_window() {
    if (slot_ >= max_open_files) return;
    next_ = detail::read_windows[slot_].next;
    end_ = detail::read_windows[slot_].end;
  }
  void give_window() {
    if (slot_ < max_open_files) detail::read_windows[slot_].next = next_;
  }

  int handle_;
  unsigned slot_;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
};

// Closes the handle, writing out what a text stream still holds. False when the handle was not
// open or any write to it failed.
bool close(int handle);

// Closes every handle (the program ended).
void close_all();

}  // namespace pc::dos
