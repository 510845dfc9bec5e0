/*
 * Maps CP437 bytes to Unicode by indexing one table and back by searching it, and packs or unpacks
 * UTF-8 by shifting six bits at a time. Nothing is kept between calls: a caller of utf8_decode()
 * holds the position, which must be inside the text and moves at least one byte each call.
 */
#include "pc/cp437.h"

#include <array>

namespace pc {

namespace {

// The glyphs, from the table the assets are compiled with.
constexpr std::array<char32_t, 256> glyphs = {
#include "cp437_glyphs.inc"
};

}  // namespace

char32_t cp437_to_unicode(std::uint8_t b) {
  return glyphs[b];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t c) {
  // 00h is a blank too, so space is settled here and the search starts at 1.
  if (c == U' ') return 0x20;
  for (int b = 1; b < 256; ++b)
    if (glyphs[static_cast<std::size_t>(b)] == c) return static_cast<std::uint8_t>(b);
  return std::nullopt;
}

int utf8_encode(char32_t c, char* out) {
  const auto v = static_cast<std::uint32_t>(c);
  if (v < 0x80) {
    out[0] = static_cast<char>(v);
    return 1;
  }
  if (v < 0x800) {
    out[0] = static_cast<char>(0xC0 | v >> 6);
    out[1] = static_cast<char>(0x80 | (v & 0x3F));
    return 2;
  }
  // U+2588 becomes E2 96 88.
  if (v < 0x10000) {
    out[0] = static_cast<char>(0xE0 | v >> 12);
    out[1] = static_cast<char>(0x80 | (v >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (v & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | v >> 18);
  out[1] = static_cast<char>(0x80 | (v >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (v >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (v & 0x3F));
  return 4;
}

std::optional<char32_t> utf8_decode(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) {  // a stray continuation byte
    ++pos;
    return std::nullopt;
  }
  // The mask drops the length bits of the lead: 1Fh, 0Fh or 07h for one, two or three bytes to
  // follow.
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  const std::size_t end = pos + 1 + static_cast<std::size_t>(extra);
  std::size_t i = pos + 1;
  for (; i < text.size() && i < end; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The byte that breaks the sequence is left for the next call: E2 41 gives nothing, then 'A'.
    if ((b & 0xC0) != 0x80) break;
    c = c << 6 | (b & 0x3F);
  }
  pos = i;
  if (i != end) return std::nullopt;
  return c;
}

}  // namespace pc
