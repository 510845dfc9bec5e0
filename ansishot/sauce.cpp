/*
 * Decodes the trailer that art files carry at their end and describes it as text or as a JSON
 * object. scan_sauce_file loads the end of a regular file into memory and hands it to scan_sauce,
 * which works on the bytes alone. Its result keeps the decoded fields, the offset where the art
 * stops and a list of complaints, so a damaged record is still reported rather than dropped.
 * Strings stay in code page 437 inside Sauce; sauce_text and sauce_json turn them into UTF-8 only
 * when they print. The helpers keep no state between calls.
 */
#include "ansishot/sauce.h"

#include "ansishot/output_names.h"
#include "dos/names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ansishot {

namespace {

constexpr std::uint8_t sub = 0x1A;

// A fixed-width field: NUL or space padded; trailing padding goes.
std::string field(const std::uint8_t* at, std::size_t size) {
  // The cut at the first NUL comes before the trim, so leftover bytes behind the NUL never show:
  // "ABC  ", NUL, "xyz" gives "ABC". Leading spaces stay, and a field of only spaces becomes
  // empty.
  std::string s(reinterpret_cast<const char*>(at), size);
  const std::size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// Numbers in the record are little-endian: bytes 50h 00h give 80. Reading byte by byte also works
// at odd addresses.
std::uint16_t word(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
std::uint32_t dword(const std::uint8_t* at) {
  // The top byte is made unsigned before its shift, since 80h or more moved up 24 places would run
  // into the sign bit of an int.
  return static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16) |
         static_cast<std::uint32_t>(at[3]) << 24;
}

// Code page 437 as UTF-8, for the fields' text.
std::string utf8(const std::string& cp437) {
  // Indexed by the byte less 80h. Entries lie between A0h and FFFFh, so two or three UTF-8 bytes
  // are enough below.
  static const char16_t high[128] = {
      0xC7,   0xFC,   0xE9,   0xE2,   0xE4,   0xE0,   0xE5,   0xE7,   0xEA,   0xEB,   0xE8,
      0xEF,   0xEE,   0xEC,   0xC4,   0xC5,   0xC9,   0xE6,   0xC6,   0xF4,   0xF6,   0xF2,
      0xFB,   0xF9,   0xFF,   0xD6,   0xDC,   0xA2,   0xA3,   0xA5,   0x20A7, 0x192,  0xE1,
      0xED,   0xF3,   0xFA,   0xF1,   0xD1,   0xAA,   0xBA,   0xBF,   0x2310, 0xAC,   0xBD,
      0xBC,   0xA1,   0xAB,   0xBB,   0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
      0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
      0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
      0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x3B1,  0xDF,   0x393,
      0x3C0,  0x3A3,  0x3C3,  0xB5,   0x3C4,  0x3A6,  0x398,  0x3A9,  0x3B4,  0x221E, 0x3C6,
      0x3B5,  0x2229, 0x2261, 0xB1,   0x2265, 0x2264, 0x2320, 0x2321, 0xF7,   0x2248, 0xB0,
      0x2219, 0xB7,   0x221A, 0x207F, 0xB2,   0x25A0, 0xA0};
  std::string out;
  for (const unsigned char c : cp437) {
    // Control bytes and DEL become '?', so a field cannot send escape sequences to a terminal or
    // put raw control characters into JSON.
    const unsigned u = c < 0x80 ? (c < 0x20 || c == 0x7F ? '?' : c) : high[c - 0x80];
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      // Byte 82h maps to E9h and comes out as C3h A9h.
      out += static_cast<char>(0xC0 | u >> 6);
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // Byte DBh maps to 2588h and comes out as E2h 96h 88h.
      out += static_cast<char>(0xE0 | u >> 12);
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// Quote and backslash are the only characters left to escape, because utf8 has already replaced
// the control characters.
std::string json_string(const std::string& cp437) {
  std::string out = "\"";
  for (const char c : utf8(cp437)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A file name or a message with JSON's escapes; bytes that are no printable UTF-8 are shown
// as \xNN first, so the string is always valid.
std::string json_raw(const std::string& raw) {
  const std::string text = dos::escaped_name(raw);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // The cast matters where char is signed: UTF-8 bytes from 80h up would be negative there and
      // be taken for control characters.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string date_text(const std::string& date) {
  // Only eight digits are split, "19960401" into "1996-04-01"; a date of another form is shown as
  // stored.
  if (date.size() != 8 || date.find_first_not_of("0123456789") != std::string::npos) return date;
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

// Flags 0Dh read "iCE colours, 9-dot cells, 4:3 screen": bit 0 is set, bits 1-2 hold 2 and bits
// 3-4 hold 1. An aspect of 0 or 3 adds nothing.
std::string flags_text(const Sauce& s) {
  std::string out = s.ice() ? "iCE colours" : "blink";
  if (s.letter_spacing() != 0) out += ", " + std::to_string(s.letter_spacing()) + "-dot cells";
  if (s.aspect() == 1) out += ", 4:3 screen";
  if (s.aspect() == 2) out += ", square pixels";
  return out;
}

}  // namespace

int Sauce::letter_spacing() const {
  // Bits 1-2 hold a code, not the width itself; 0 and the unassigned 3 both count as not said.
  switch ((flags >> 1) & 0x03) {
    case 1:
      return 8;
    case 2:
      return 9;
    default:
      return 0;
  }
}

std::string Sauce::data_type_name() const {
  static const char* const names[] = {"none",   "character", "bitmap",  "vector",    "audio",
                                      "binary", "xbin",      "archive", "executable"};
  // The order of the names is the numbering of the types, so a new name may only go at the end.
  // Type 9 gives "unknown (9)".
  if (data_type < std::size(names)) return names[data_type];
  return "unknown (" + std::to_string(data_type) + ")";
}

SauceScan scan_sauce(const std::uint8_t* tail, std::size_t tail_size, std::uint64_t file_size) {
  SauceScan scan;
  // Set before the early returns, so that a file without a record counts as art to its last byte.
  scan.art_bytes = file_size;
  if (tail_size > file_size) tail_size = static_cast<std::size_t>(file_size);
  if (tail_size < sauce_record_bytes) return scan;
  // The record is found by position alone, which is why `tail` must reach exactly to the end of
  // the file.
  const std::uint8_t* r = tail + tail_size - sauce_record_bytes;
  if (std::memcmp(r, "SAUCE", 5) != 0) return scan;  // no record (or a damaged ID)
  Sauce s;
  s.version = field(r + 5, 2);
  s.title = field(r + 7, 35);
  s.author = field(r + 42, 20);
  s.group = field(r + 62, 20);
  s.date = field(r + 82, 8);
  s.file_size = dword(r + 90);
  s.data_type = r[94];
  s.file_type = r[95];
  for (int i = 0; i < 4; ++i) s.tinfo[i] = word(r + 96 + 2 * i);
  // One byte, so at most 255 lines; sauce_tail_bytes is sized for that many.
  const int comment_count = r[104];
  s.flags = r[105];
  s.font = field(r + 106, 22);

  std::uint64_t record_start = file_size - sauce_record_bytes;
  std::uint64_t block_start = record_start;
  if (comment_count > 0) {
    const std::uint64_t block = 5 + static_cast<std::uint64_t>(comment_count) * sauce_comment_bytes;
    const std::size_t before = tail_size - sauce_record_bytes;
    // When the block does not fit in the tail, the offset falls back to 0 so that no pointer
    // before the buffer is formed; the test below then keeps it from being read.
    const std::uint8_t* c = tail + before - (block <= before ? block : 0);
    if (block > record_start || block > before) {
      scan.problems.push_back("the record counts " + std::to_string(comment_count) +
                              " comment lines, more than the file holds");
    } else if (std::memcmp(c, "COMNT", 5) != 0) {
      // The record itself is kept, without comments, and block_start stays at the record, so the
      // bytes before it count as art.
      scan.problems.push_back("the record counts " + std::to_string(comment_count) +
                              " comment lines, but no comment block precedes it");
    } else {
      for (int i = 0; i < comment_count; ++i)
        s.comments.push_back(field(c + 5 + i * sauce_comment_bytes, sauce_comment_bytes));
      block_start = record_start - block;
    }
  }
  // The art ends at the SUB before the record (and its comments), where there is one.
  const std::size_t block_in_tail = tail_size - static_cast<std::size_t>(file_size - block_start);
  scan.art_bytes = block_start;
  // Just one SUB is taken off. In a 1000-byte file with two comment lines the block is 133 bytes
  // and starts at 739; a SUB at 738 makes the art 738 bytes long.
  if (block_in_tail > 0 && tail[block_in_tail - 1] == sub) --scan.art_bytes;
  if (s.file_size > file_size)
    scan.problems.push_back("the record gives the art's size as " + std::to_string(s.file_size) +
                            " bytes, larger than the file");
  // An empty date passes, as it has no character that is not a digit.
  if (s.date.find_first_not_of("0123456789") != std::string::npos)
    scan.problems.push_back("the date is not CCYYMMDD");
  scan.sauce = std::move(s);
  return scan;
}

bool scan_sauce_file(const std::string& path, SauceScan& scan, std::string& error) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type check below could
  // refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + (S_ISDIR(st.st_mode) ? ": is a folder" : ": not a regular file");
    ::close(fd);
    return false;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // For a file of 20000 bytes this is 16454, read from offset 3546. An empty file wants 0 bytes
  // and ends up with no record.
  const std::size_t want =
      size < sauce_tail_bytes ? static_cast<std::size_t>(size) : sauce_tail_bytes;
  std::vector<std::uint8_t> tail(want);
  std::size_t got = 0;
  // pread may deliver less than asked, so the loop goes on from `got` until the tail is full; a
  // signal only repeats the call.
  while (got < want) {
    const ssize_t n =
        ::pread(fd, tail.data() + got, want - got, static_cast<off_t>(size - want + got));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file became shorter after fstat; the incomplete tail is refused below, since
    // its last bytes would not be the record.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  const int read_errno = errno;
  ::close(fd);
  if (got != want) {
    error = path + ": " + (got < want && read_errno != 0 ? std::strerror(read_errno) : "cut short");
    return false;
  }
  // Assigned only on success; after a failure the caller's `scan` is as it was.
  scan = scan_sauce(tail.data(), tail.size(), size);
  return true;
}

std::string sauce_text(const std::string& name, const SauceScan& scan) {
  std::string out = name + ":\n";
  if (!scan.sauce) {
    out += "  no SAUCE record\n";
  } else {
    const Sauce& s = *scan.sauce;
    auto line = [&out](const char* label, const std::string& value) {
      out += std::string("  ") + label + ": " + value + "\n";
    };
    line("title", utf8(s.title));
    line("author", utf8(s.author));
    line("group", utf8(s.group));
    line("date", utf8(date_text(s.date)));
    line("size", std::to_string(s.file_size) + " bytes");
    line("data type", s.data_type_name() + ", file type " + std::to_string(s.file_type));
    line("width", std::to_string(s.tinfo[0]) + " characters");
    line("height", std::to_string(s.tinfo[1]) + " lines");
    line("flags", flags_text(s));
    line("font", utf8(s.font));
    for (const std::string& c : s.comments) line("comment", utf8(c));
  }
  out += "  art: " + std::to_string(scan.art_bytes) + " bytes\n";
  // Printed even when the record was decoded, as the two can occur together.
  for (const std::string& p : scan.problems) out += "  damaged: " + dos::escaped_name(p) + "\n";
  return out;
}

std::string sauce_json(const std::string& name, const SauceScan& scan) {
  std::string out = "{\"file\":" + json_raw(name);
  if (scan.sauce) {
    const Sauce& s = *scan.sauce;
    out +=
        ",\"sauce\":{\"version\":" + json_string(s.version) + ",\"title\":" + json_string(s.title) +
        ",\"author\":" + json_string(s.author) + ",\"group\":" + json_string(s.group) +
        ",\"date\":" + json_string(s.date) + ",\"size\":" + std::to_string(s.file_size) +
        ",\"data_type\":" + std::to_string(s.data_type) +
        ",\"data_type_name\":" + json_string(s.data_type_name()) +
        ",\"file_type\":" + std::to_string(s.file_type) +
        ",\"width\":" + std::to_string(s.tinfo[0]) + ",\"height\":" + std::to_string(s.tinfo[1]) +
        ",\"flags\":" + std::to_string(s.flags) + ",\"ice\":" + (s.ice() ? "true" : "false") +
        ",\"letter_spacing\":" + std::to_string(s.letter_spacing()) +
        ",\"aspect\":" + std::to_string(s.aspect()) + ",\"font\":" + json_string(s.font) +
        ",\"comments\":[";
    for (std::size_t i = 0; i < s.comments.size(); ++i)
      out += (i ? "," : "") + json_string(s.comments[i]);
    out += "]}";
  } else {
    // The key stays with a null value, so readers find the same top-level keys with or without a
    // record.
    out += ",\"sauce\":null";
  }
  out += ",\"art_bytes\":" + std::to_string(scan.art_bytes) + ",\"problems\":[";
  for (std::size_t i = 0; i < scan.problems.size(); ++i)
    out += (i ? "," : "") + json_raw(scan.problems[i]);
  return out + "]}";
}

}  // namespace ansishot
