/*
 * Builds BIOS key words from characters, named keys and the modifiers held with them. A table made
 * at compile time gives the scan code for each ASCII character; from_ascii() and ctrl() read it
 * directly and alt() through from_ascii(). Function, cursor and editing keys take theirs from
 * short lists or fixed words instead. character_key() and keypad_key() pick the right helper by
 * modifier. No state is kept between calls, so a caller passes the modifiers and lock states each
 * time.
 */
#include "pc/keys.h"

#include <algorithm>
#include <array>

namespace pc::key {

namespace {

// Scan codes of the US keyboard by the ASCII character that the key types, with or without
// Shift. 0 where no key types the character.
constexpr std::array<std::uint8_t, 128> make_scan_table() {
  std::array<std::uint8_t, 128> t{};
  // Keys side by side have consecutive scan codes, so position gives the code: 'e' and 'E' are at
  // index 2 of the row from 0x10, hence 0x12. The loop stops at the end of `unshifted`, so
  // `shifted` must be just as long.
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
    // These four codes keep the Backspace, Tab and Enter keys set above, so byte 08h maps to 0x0E
    // and not to the H key's 0x23. The loop has to follow the letter rows, whose entries it
    // copies.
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

std::uint16_t function_key(int n, Modifiers m) {
  // BIOS scan codes of F1..F12 alone and with Shift, Ctrl, Alt.
  static constexpr std::array<std::uint8_t, 12> plain = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                                         0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
  static constexpr std::array<std::uint8_t, 12> shift = {0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
                                                         0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88};
  static constexpr std::array<std::uint8_t, 12> ctrl = {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63,
                                                        0x64, 0x65, 0x66, 0x67, 0x89, 0x8A};
  static constexpr std::array<std::uint8_t, 12> alt = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D,
                                                       0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C};
  // Checked before n becomes an index. F11 with Ctrl then takes ctrl[10], 0x89, and gives 8900h.
  if (n < 1 || n > 12) return 0;
  const auto i = static_cast<std::size_t>(n - 1);
  const auto& scans = m.alt ? alt : m.ctrl ? ctrl : m.shift ? shift : plain;
  return static_cast<std::uint16_t>(scans[i] << 8);
}

std::uint16_t cursor_key(std::uint16_t key_word, Modifiers m) {
  // Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del alone, with Ctrl and with Alt.
  static constexpr std::array<std::uint8_t, 10> plain = {0x47, 0x48, 0x49, 0x4B, 0x4D,
                                                         0x4F, 0x50, 0x51, 0x52, 0x53};
  static constexpr std::array<std::uint8_t, 10> ctrl = {0x77, 0x8D, 0x84, 0x73, 0x74,
                                                        0x75, 0x91, 0x76, 0x92, 0x93};
  static constexpr std::array<std::uint8_t, 10> alt = {0x97, 0x98, 0x99, 0x9B, 0x9D,
                                                       0x9F, 0xA0, 0xA1, 0xA2, 0xA3};
  const auto at = std::find(plain.begin(), plain.end(), key_word >> 8);
  // The low byte must be 0 as well: 4737h, the keypad's digit 7, shares Home's scan code but is a
  // character and comes back unchanged. Left with Ctrl is found at index 3 and gives 7300h.
  if (at == plain.end() || (key_word & 0xFF) != 0) return key_word;
  const auto i = static_cast<std::size_t>(at - plain.begin());
  const auto& scans = m.alt ? alt : m.ctrl ? ctrl : plain;
  return static_cast<std::uint16_t>(scans[i] << 8);
}

std::uint16_t esc_key(Modifiers m) {
  return m.alt ? word(0x01) : esc;
}

std::uint16_t enter_key(Modifiers m) {
  return m.alt ? word(0x1C) : m.ctrl ? word(0x1C, 0x0A) : enter;
}

std::uint16_t backspace_key(Modifiers m) {
  return m.alt ? word(0x0E) : m.ctrl ? word(0x0E, 0x7F) : backspace;
}

std::uint16_t tab_key(Modifiers m) {
  if (m.shift) return shift_tab;
  return m.alt ? word(0xA5) : m.ctrl ? word(0x94) : tab;
}

std::uint16_t keypad_key(char c, bool num_lock, Modifiers m) {
  struct Pad {
    char c;
    std::uint16_t cursor;  // the cursor key it is without Num Lock; 0: none
    std::uint8_t scan;
  };
  static constexpr Pad pad[] = {
      {'7', home, 0x47},      {'8', up, 0x48},     {'9', page_up, 0x49}, {'4', left, 0x4B},
      {'5', 0, 0x4C},         {'6', right, 0x4D},  {'1', end, 0x4F},     {'2', down, 0x50},
      {'3', page_down, 0x51}, {'0', insert, 0x52}, {'.', del, 0x53},
  };
  for (const Pad& p : pad) {
    if (p.c != c) continue;
    // Any modifier, Shift included, cancels Num Lock. The 7 key gives 4737h with Num Lock alone,
    // 4700h (Home) with Shift added, and 7700h with Ctrl added.
    if (num_lock && !m.shift && !m.ctrl && !m.alt) return word(p.scan, c);
    return p.cursor == 0 ? 0 : cursor_key(p.cursor, m);
  }
  switch (c) {
    case '\r':
      return enter_key(m);
    case '+':
      return word(0x4E, '+');
    case '-':
      return word(0x4A, '-');
    case '*':
      return word(0x37, '*');
    case '/':
      return word(0x35, '/');
    default:
      return 0;
  }
}

std::uint16_t ctrl_with(char c) {
  // Only lower case is taken, as `c` is the unshifted character: 'c' gives 2E03h, while 'C' falls
  // through to 0.
  if (c >= 'a' && c <= 'z') return ctrl(c);
  switch (c) {
    case '2':
      // The character is NUL but the word is 0300h, so it stays distinct from the 0 that means no
      // key word.
      return word(0x03);
    case '6':
      return word(0x07, 0x1E);
    case '-':
      return word(0x0C, 0x1F);
    case '[':
      return word(0x1A, 0x1B);
    case '\\':
      return word(0x2B, 0x1C);
    case ']':
      return word(0x1B, 0x1D);
    case ' ':
      return space;
    default:
      return 0;
  }
}

std::uint16_t alt(char c) {
  // The digit row does not use its ordinary scan codes with Alt: '1' gives 7800h and '9' 8000h,
  // and the three keys after them carry on from 8100h.
  if (c >= '1' && c <= '9') return static_cast<std::uint16_t>((0x78 + (c - '1')) << 8);
  if (c == '0') return 0x8100;
  if (c == '-') return 0x8200;
  if (c == '=') return 0x8300;
  // Control bytes and DEL have scan codes in the table too, so they must be turned away here.
  // Bytes from 80h up fail one of the two tests whether char is signed or not.
  if (c < 0x20 || c >= 0x7F) return 0;
  // Keeps the scan code and drops the character: 'a' is 1E61h and becomes 1E00h.
  return static_cast<std::uint16_t>(from_ascii(static_cast<std::uint8_t>(c)) & 0xFF00);
}

std::uint16_t from_ascii(std::uint8_t ch) {
  // The table ends at 7Fh, so the test also guards the index; E9h gives 00E9h.
  const std::uint8_t scan = ch < 0x80 ? scan_table[ch] : 0;
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

std::uint16_t ctrl(char letter) {
  const char lower =
      (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  if (lower < 'a' || lower > 'z') return 0;
  const auto code = static_cast<std::uint8_t>(lower - 'a' + 1);
  // The scan code is looked up by the letter, not by the control code, which keeps Ctrl+M (320Dh)
  // apart from Enter (1C0Dh).
  return static_cast<std::uint16_t>(scan_table[static_cast<unsigned char>(lower)] << 8 | code);
}

std::uint16_t character_key(char plain, char shifted, Modifiers m, bool caps_lock) {
  if (m.alt) return plain == ' ' ? word(0x39) : alt(plain);
  if (m.ctrl) return ctrl_with(plain);
  bool shift = m.shift;
  // Caps Lock reverses Shift rather than adding to it, so both together give the small letter.
  // Digits and punctuation follow Shift alone.
  if (caps_lock && plain >= 'a' && plain <= 'z') shift = !shift;
  return from_ascii(static_cast<std::uint8_t>(shift ? shifted : plain));
}

}  // namespace pc::key
