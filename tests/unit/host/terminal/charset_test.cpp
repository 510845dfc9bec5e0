// The glyphs in a locale that is not UTF-8: a look-alike for every CP437 byte, and the
// presenter's cells as libvterm reads them in such a terminal.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "host/glyphs.h"
#include "host/terminal/terminal_presenter.h"
#include "pc/cp437.h"
#include "vterm_oracle.h"

namespace {

using host::Charset;

// Neither name is enough by itself. ANSI_X3.4-1968 means UTF-8 for the locales C and POSIX but
// ASCII for en_US.ANSI, and the codeset is accepted both as "UTF-8" and as "utf8".
TEST(Charset, FollowsTheLocalesCodeset) {
  struct Case {
    const char* locale;
    const char* codeset;
    host::Charset want;
  };
  const Case cases[] = {
      {"en_US.UTF-8", "UTF-8", host::Charset::utf8},
      {"C.UTF-8", "UTF-8", host::Charset::utf8},
      {"de_DE.utf8", "utf8", host::Charset::utf8},
      {"C", "ANSI_X3.4-1968", host::Charset::utf8},  // no locale set: taken for UTF-8
      {"POSIX", "ANSI_X3.4-1968", host::Charset::utf8},
      {"en_US", "ISO-8859-1", host::Charset::latin1},
      {"fr_FR.ISO-8859-1", "ISO-8859-1", host::Charset::latin1},
      {"fr_FR@euro", "ISO-8859-15", host::Charset::ascii},  // ½ and ¼ are other letters there
      {"ru_RU.KOI8-R", "KOI8-R", host::Charset::ascii},
      {"en_US.ANSI", "ANSI_X3.4-1968", host::Charset::ascii},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::charset_for(c.locale, c.codeset), c.want) << c.locale << " " << c.codeset;
}

bool in(char c, std::string_view set) {
  return set.find(c) != std::string_view::npos;
}

// Each glyph must be exactly one byte, as a longer one would be several characters in a
// single-byte locale. The table is also held to ascii_look_alike, so the two cannot drift apart.
TEST(Charset, EveryCp437ByteHasAnAsciiLookAlike) {
  const host::GlyphTable& ascii = host::glyphs_for(host::Charset::ascii);
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const host::Glyph& g = ascii[static_cast<std::size_t>(b)];
    ASSERT_EQ(g.size, 1) << b;
    EXPECT_TRUE(g.bytes[0] >= 0x20 && g.bytes[0] < 0x7F) << "byte " << b;
    EXPECT_EQ(g.bytes[0], host::ascii_look_alike(byte));
    const char32_t c = pc::cp437_to_unicode(byte);
    // A byte that is already printable ASCII must stand for itself and not for a mere look-alike.
    if (c >= 0x20 && c < 0x7F) {
      EXPECT_EQ(g.bytes[0], static_cast<char>(c)) << b;
    }
    // Box drawing (U+2500..257F) as lines and corners; shades and blocks (U+2580..259F, ■)
    // as #.
    if (c >= 0x2500 && c < 0x2580) {
      EXPECT_TRUE(in(g.bytes[0], "+-|")) << b;
    }
    // The black square U+25A0 lies just past the end of the block range, so it is named
    // separately.
    if ((c >= 0x2580 && c < 0x25A0) || c == U'■') {
      EXPECT_EQ(g.bytes[0], '#') << b;
    }
  }
  // Spot checks of the letters and symbols.
  const std::pair<std::uint8_t, char> some[] = {
      {0x80, 'C'}, {0x82, 'e'}, {0x8E, 'A'}, {0x99, 'O'}, {0xA4, 'n'}, {0xB3, '|'},
      {0xC4, '-'}, {0xC9, '+'}, {0xDA, '+'}, {0xB0, '#'}, {0xDB, '#'}, {0x10, '>'},
      {0x18, '^'}, {0xE1, 'B'}, {0xF8, 'o'}, {0x00, ' '}, {0xFF, ' '}};
  for (const auto& [b, want] : some) EXPECT_EQ(host::ascii_look_alike(b), want) << int(b);
}

TEST(Charset, Latin1KeepsTheGlyphsItHas) {
  const host::GlyphTable& latin1 = host::glyphs_for(host::Charset::latin1);
  for (int b = 0; b < 256; ++b) {
    const char32_t c = pc::cp437_to_unicode(static_cast<std::uint8_t>(b));
    const host::Glyph& g = latin1[static_cast<std::size_t>(b)];
    ASSERT_EQ(g.size, 1);
    const auto got = static_cast<unsigned char>(g.bytes[0]);
    // Latin-1 codes equal the Unicode numbers below U+0100, so the glyph can be compared with the
    // code point directly. The range 80 to 9F is left out because it holds control codes there.
    // Reading the byte as unsigned matters where char is signed: E9 would otherwise compare as a
    // negative number.
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) {
      EXPECT_EQ(got, c) << b;
    } else {
      EXPECT_EQ(g.bytes[0], host::ascii_look_alike(static_cast<std::uint8_t>(b))) << b;
    }
  }
  EXPECT_EQ(static_cast<unsigned char>(latin1[0x82].bytes[0]), 0xE9);  // é
  EXPECT_EQ(latin1[0xDB].bytes[0], '#');                               // █
}

TEST(Charset, ThePresenterWritesTheLookAlikesAndNoOtherByte) {
  // A cell is a character byte and an attribute byte. The 2000 cells run through all 256
  // characters seven times and then up to 207, so control codes such as Esc and LF stand in the
  // screen too and must come out as glyphs.
  std::array<std::uint8_t, 80 * 25 * 2> cells{};
  for (int i = 0; i < 80 * 25; ++i) {
    cells[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(i % 256);
    cells[static_cast<std::size_t>(2 * i + 1)] = 0x07;
  }
  host::TerminalCaps caps;
  caps.colors = host::ColorMode::ansi16;
  host::Presenter presenter(caps, 80, host::Charset::ascii);
  std::string out;
  presenter.frame(cells.data(), 25, true, {}, out);
  // Covers the escape sequences as well as the glyphs, since the whole output is scanned.
  for (const char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "a byte beyond ASCII";
  Vterm vt(25, 80);
  vt.feed(out);
  // libvterm gives 0 for a cell nothing was written to, which looks the same as a space and is
  // compared as one.
  for (int i = 0; i < 80 * 25; ++i)
    ASSERT_EQ(vt.glyph(i / 80, i % 80) == 0 ? U' ' : vt.glyph(i / 80, i % 80),
              static_cast<char32_t>(host::ascii_look_alike(static_cast<std::uint8_t>(i % 256))))
        << "cell " << i;
}

}  // namespace
