// The characters the terminal's locale can show, and the CP437 glyphs in them (for the terminal
// host's screen, and for a closing screen printed on the terminal a window was started from).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace host {

enum class Charset {
  utf8,    // every CP437 glyph as itself
  latin1,  // ISO-8859-1: the glyphs it has, ASCII look-alikes for the rest
  ascii,   // ASCII look-alikes: box drawing as + - |, shades and blocks as #, é as e
};

// The charset of a locale (its name as setlocale gives it, and its codeset). The plain C or
// POSIX locale is taken for UTF-8: it is what a system with no locale set runs in, whose
// terminals show UTF-8 nowadays (as Python treats it too); a locale chosen with another
// codeset is honoured.
Charset charset_for(std::string_view locale_name, std::string_view codeset);
// The charset of this process's locale, from LC_ALL, LC_CTYPE and LANG; the process's own
// locale is left as it was.
Charset locale_charset();

// The bytes of CP437 byte `b`'s glyph in a charset, with their count (1..3).
struct Glyph {
  char bytes[4];
  int size;
};
using GlyphTable = std::array<Glyph, 256>;
const GlyphTable& glyphs_for(Charset charset);
// The ASCII look-alike of each CP437 byte.
char ascii_look_alike(std::uint8_t b);

// The UTF-8 bytes of CP437 byte `b`'s glyph, with their count (1..3).
const Glyph& glyph(std::uint8_t b);

}  // namespace host
