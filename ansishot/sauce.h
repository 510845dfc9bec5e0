// The SAUCE record that art files carry at their end: a 128-byte trailer after a SUB byte
// (1Ah) naming the title, author, group, date, size and how the art is meant to be shown,
// optionally preceded by a block of 64-byte comment lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ansishot {

inline constexpr std::size_t sauce_record_bytes = 128;
inline constexpr std::size_t sauce_comment_bytes = 64;

struct Sauce {
  std::string version;  // "00"
  std::string title, author, group;
  std::string date;  // CCYYMMDD as stored
  std::uint32_t file_size = 0;
  std::uint8_t data_type = 0, file_type = 0;
  std::uint16_t tinfo[4] = {};  // for text: width in characters, then height in lines
  std::uint8_t flags = 0;
  std::string font;  // TInfoS: the font's name
  std::vector<std::string> comments;

  bool ice() const { return (flags & 0x01) != 0; }
  // 0: not said, 8 or 9: 8- or 9-dot cells.
  int letter_spacing() const;
  // 0: not said, 1: made for the 4:3 screen (stretch), 2: square pixels.
  int aspect() const { return (flags >> 3) & 0x03; }
  std::string data_type_name() const;
};

// What the end of a file says.
struct SauceScan {
  std::optional<Sauce> sauce;
  std::uint64_t art_bytes = 0;        // where the art ends (the file's size with no record)
  std::vector<std::string> problems;  // a damaged record, as said to the user
};

// Reads the record from the last bytes of a file: `tail` holds the file's last bytes (up to
// 128 + 5 + 255 × 64 + 1 of them, or all of a shorter file), `file_size` is the whole size.
SauceScan scan_sauce(const std::uint8_t* tail, std::size_t tail_size, std::uint64_t file_size);
// The same for a file on disk; false, with the reason, when it cannot be read.
bool scan_sauce_file(const std::string& path, SauceScan& scan, std::string& error);
// How many of the file's last bytes scan_sauce wants.
inline constexpr std::size_t sauce_tail_bytes =
    sauce_record_bytes + 5 + 255 * sauce_comment_bytes + 1;

// The record's fields for --info, as lines of text or as one JSON object.
std::string sauce_text(const std::string& name, const SauceScan& scan);
std::string sauce_json(const std::string& name, const SauceScan& scan);

}  // namespace ansishot
