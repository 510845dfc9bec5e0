// Code page 437: the PC's character set, and its glyphs in Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

// The Unicode character that shows CP437 byte `b`: the control range 01h..1Fh and 7Fh as the
// PC's glyphs (☺☻♥♦… ⌂), 00h and FFh as blanks (U+0020 and U+00A0).
char32_t cp437_to_unicode(std::uint8_t b);

// The CP437 byte whose glyph is `c`, if there is one. U+0020 gives 20h, U+00A0 gives FFh.
std::optional<std::uint8_t> unicode_to_cp437(char32_t c);

// Writes `c` as UTF-8 to `out` (at least 4 bytes); returns the number of bytes.
int utf8_encode(char32_t c, char* out);

// The UTF-8 character that starts at `pos` in `text`, and `pos` moved past it. A malformed one
// (a stray continuation byte, a sequence cut short) gives nothing, and `pos` moves past the
// bytes that belong to it.
std::optional<char32_t> utf8_decode(std::string_view text, std::size_t& pos);

}  // namespace pc
