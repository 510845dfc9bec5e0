#include "host/glyphs.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <string>

#include "pc/cp437.h"

namespace host {

namespace {

// CP437's 256 glyphs as ASCII, 16 a row: the control-range symbols by shape (► as >, ↑ as
// ^), accented letters without their accents, lines as | and -, their corners and junctions
// as +, shades and blocks as #, Greek and mathematical symbols by the nearest letter.
constexpr std::string_view look_alikes =
    " oo*****#o#mfdd*"   // 00: ☺☻♥♦♣♠•◘○◙♂♀♪♫☼
    "><|!PS-|^v><L-^v"   // 10: ►◄↕‼¶§▬↨↑↓→←∟↔▲▼
    " !\"#$%&'()*+,-./"  // 20
    "0123456789:;<=>?"   // 30
    "@ABCDEFGHIJKLMNO"   // 40
    "PQRSTUVWXYZ[\\]^_"  // 50
    "`abcdefghijklmno"   // 60
    "pqrstuvwxyz{|}~^"   // 70: ... ⌂
    "CueaaaaceeeiiiAA"   // 80: ÇüéâäàåçêëèïîìÄÅ
    "EaAooouuyOUcLYPf"   // 90: ÉæÆôöòûùÿÖÜ¢£¥₧ƒ
    "aiounNao?--%%!<>"   // A0: áíóúñÑªº¿⌐¬½¼¡«»
    "###|++++++|+++++"   // B0: ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    "++++-++++++++-++"   // C0: └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    "+++++++++++#####"   // D0: ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
    "aBGpSsutFTOd8pen"   // E0: αßΓπΣσµτΦΘΩδ∞φε∩
    "=+><()/~o..vn2# ";  // F0: ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■, FF as a blank
static_assert(look_alikes.size() == 256);

GlyphTable make_table(Charset charset) {
  GlyphTable t{};
  for (int b = 0; b < 256; ++b) {
    Glyph& g = t[static_cast<std::size_t>(b)];
    const char32_t c = pc::cp437_to_unicode(static_cast<std::uint8_t>(b));
    if (charset == Charset::utf8) {
      g.size = pc::utf8_encode(c, g.bytes);
    } else if ((c >= 0x20 && c < 0x7F) || (charset == Charset::latin1 && c >= 0xA0 && c <= 0xFF)) {
      g.bytes[0] = static_cast<char>(c);
      g.size = 1;
    } else {
      g.bytes[0] = look_alikes[static_cast<std::size_t>(b)];
      g.size = 1;
    }
  }
  return t;
}

// "UTF-8", "utf8", "ISO-8859-1", "iso88591": compared without case or dashes.
std::string folded(std::string_view name) {
  std::string out;
  for (const char c : name)
    if (c != '-' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Charset charset_for(std::string_view locale_name, std::string_view codeset) {
  const std::string set = folded(codeset);
  if (set == "utf8") return Charset::utf8;
  if (locale_name == "C" || locale_name == "POSIX") return Charset::utf8;
  if (set == "iso88591") return Charset::latin1;
  return Charset::ascii;
}

Charset locale_charset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  const char* chosen = std::setlocale(LC_CTYPE, "");
  // A locale that is not installed cannot be told apart from one that is not set.
  if (chosen == nullptr) return Charset::utf8;
  const Charset charset = charset_for(chosen, nl_langinfo(CODESET));
  std::setlocale(LC_CTYPE, saved.c_str());
  return charset;
}

const GlyphTable& glyphs_for(Charset charset) {
  static const GlyphTable utf8 = make_table(Charset::utf8);
  static const GlyphTable latin1 = make_table(Charset::latin1);
  static const GlyphTable ascii = make_table(Charset::ascii);
  switch (charset) {
    case Charset::latin1:
      return latin1;
    case Charset::ascii:
      return ascii;
    case Charset::utf8:
      break;
  }
  return utf8;
}

char ascii_look_alike(std::uint8_t b) {
  return look_alikes[b];
}

const Glyph& glyph(std::uint8_t b) {
  return glyphs_for(Charset::utf8)[b];
}

}  // namespace host
