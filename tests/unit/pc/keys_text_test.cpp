// What the hosts' key maps share: UTF-8 decoding of typed text and the character keys' words.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace {

struct Decoded {
  std::optional<char32_t> c;
  std::size_t pos;  // where the next character starts
};

TEST(Utf8Decode, CharactersAndMalformedSequences) {
  const struct {
    std::string_view text;
    std::vector<Decoded> want;
  } cases[] = {
      {"a", {{U'a', 1}}},
      {"\xC3\xA9z", {{U'\u00E9', 2}, {U'z', 3}}},
      {"\xE2\x96\x91", {{U'\u2591', 3}}},
      {"\xF0\x9F\x98\x80", {{U'\U0001F600', 4}}},
      // A stray continuation byte is one byte of nothing.
      {"\xA9x", {{std::nullopt, 1}, {U'x', 2}}},
      // A sequence cut short by another character: nothing, and that character is read next.
      {"\xE2\x96x", {{std::nullopt, 2}, {U'x', 3}}},
      // ... or by the end of the text.
      {"\xC3", {{std::nullopt, 1}}},
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    for (const Decoded& want : c.want) {
      const std::optional<char32_t> got = pc::utf8_decode(c.text, pos);
      EXPECT_EQ(got, want.c) << testing::PrintToString(c.text) << " at " << want.pos;
      EXPECT_EQ(pos, want.pos) << testing::PrintToString(c.text);
    }
    EXPECT_EQ(pos, c.text.size()) << testing::PrintToString(c.text);
  }
}

TEST(CharacterKey, ModifiersAndCapsLock) {
  using pc::key::Modifiers;
  const struct {
    char plain, shifted;
    Modifiers m;
    bool caps;
    std::uint16_t want;
  } cases[] = {
      {'a', 'A', {}, false, 0x1E61},
      {'a', 'A', {.shift = true}, false, 0x1E41},
      {'a', 'A', {}, true, 0x1E41},
      {'a', 'A', {.shift = true}, true, 0x1E61},
      {'1', '!', {}, true, 0x0231},  // Caps Lock shifts letters only
      {'1', '!', {.shift = true}, false, 0x0221},
      {'a', 'A', {.ctrl = true}, false, 0x1E01},
      {'a', 'A', {.alt = true}, false, 0x1E00},
      {'a', 'A', {.ctrl = true, .alt = true}, false, 0x1E00},  // Alt's word wins
      {' ', ' ', {.alt = true}, false, 0x3900},
      {' ', ' ', {}, false, 0x3920},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::key::character_key(c.plain, c.shifted, c.m, c.caps), c.want)
        << c.plain << " shift " << c.m.shift << " ctrl " << c.m.ctrl << " alt " << c.m.alt
        << " caps " << c.caps;
}

}  // namespace
