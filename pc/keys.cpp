#include "pc/keys.h"

#include <array>

namespace pc::key {

namespace {

// Scan codes of the US keyboard by the ASCII character that the key types, with or without
// Shift. 0 where no key types the character.
constexpr std::array<std::uint8_t, 128> make_scan_table() {
  std::array<std::uint8_t, 128> t{};
  auto row = [&t](const char* unshifted, const char* shifted, std::uint8_t first) {
    for (std::uint8_t i = 0; unshifted[i] != '\0'; ++i) {
      t[static_cast<unsigned char>(unshifted[i])] = static_cast<std::uint8_t>(first + i);
      t[static_cast<unsigned char>(shifted[i])] = static_cast<std::uint8_t>(first + i);
    }
  };
  row("1234567890-=", "!@#$%^&*()_+", 0x02);
  row("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
  row("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
  row("\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B);
  t[' '] = 0x39;
  t['\x1B'] = 0x01;
  t['\x08'] = 0x0E;
  t['\x7F'] = 0x0E;  // Ctrl+Backspace
  t['\t'] = 0x0F;
  t['\r'] = 0x1C;
  t['\n'] = 0x1C;  // Ctrl+Enter
  // Ctrl+letter gives the letter's control code with the letter's scan code.
  for (char c = 'a'; c <= 'z'; ++c) {
    const auto code = static_cast<std::uint8_t>(c - 'a' + 1);
    if (code != 0x08 && code != 0x09 && code != 0x0A && code != 0x0D)
      t[code] = t[static_cast<unsigned char>(c)];
  }
  t[0x1C] = 0x2B;  // Ctrl+backslash
  t[0x1D] = 0x1B;  // Ctrl+]
  t[0x1E] = 0x07;  // Ctrl+^ (Ctrl+6)
  t[0x1F] = 0x0C;  // Ctrl+_ (Ctrl+-)
  return t;
}

constexpr auto scan_table = make_scan_table();

}  // namespace

std::uint16_t function_key(int n) {
  if (n >= 1 && n <= 10) return static_cast<std::uint16_t>((0x3A + n) << 8);
  if (n == 11) return f11;
  if (n == 12) return f12;
  return 0;
}

std::uint16_t from_ascii(std::uint8_t ch) {
  const std::uint8_t scan = ch < 0x80 ? scan_table[ch] : 0;
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

std::uint16_t ctrl(char letter) {
  const char lower =
      (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  if (lower < 'a' || lower > 'z') return 0;
  const auto code = static_cast<std::uint8_t>(lower - 'a' + 1);
  return static_cast<std::uint16_t>(scan_table[static_cast<unsigned char>(lower)] << 8 | code);
}

}  // namespace pc::key
