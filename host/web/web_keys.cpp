#include "host/web/web_keys.h"

#include <array>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace pc {

namespace {

std::uint16_t word(int scan, int ch = 0) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

// BIOS scan codes of F1..F12 alone and with Shift, Ctrl, Alt.
constexpr std::array<std::uint8_t, 12> f_plain = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                                  0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
constexpr std::array<std::uint8_t, 12> f_shift = {0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
                                                  0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88};
constexpr std::array<std::uint8_t, 12> f_ctrl = {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63,
                                                 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A};
constexpr std::array<std::uint8_t, 12> f_alt = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D,
                                                0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C};

// The cursor block, alone (Shift gives the same), with Ctrl and with Alt.
enum Cursor { home, up, page_up, left, right, end, down, page_down, insert, del, cursor_keys };
constexpr std::array<std::uint8_t, cursor_keys> c_plain = {0x47, 0x48, 0x49, 0x4B, 0x4D,
                                                           0x4F, 0x50, 0x51, 0x52, 0x53};
constexpr std::array<std::uint8_t, cursor_keys> c_ctrl = {0x77, 0x8D, 0x84, 0x73, 0x74,
                                                          0x75, 0x91, 0x76, 0x92, 0x93};
constexpr std::array<std::uint8_t, cursor_keys> c_alt = {0x97, 0x98, 0x99, 0x9B, 0x9D,
                                                         0x9F, 0xA0, 0xA1, 0xA2, 0xA3};

struct Mods {
  bool shift, ctrl, alt;
};

Mods mods_of(unsigned m) {
  return {(m & web_mod::shift) != 0, (m & web_mod::ctrl) != 0, (m & web_mod::alt) != 0};
}

std::uint16_t function_word(int n, Mods m) {
  const auto i = static_cast<std::size_t>(n - 1);
  if (m.alt) return word(f_alt[i]);
  if (m.ctrl) return word(f_ctrl[i]);
  if (m.shift) return word(f_shift[i]);
  return word(f_plain[i]);
}

std::uint16_t cursor_word(Cursor c, Mods m) {
  const auto i = static_cast<std::size_t>(c);
  if (m.alt) return word(c_alt[i]);
  if (m.ctrl) return word(c_ctrl[i]);
  return word(c_plain[i]);
}

// The named keys of the cursor block by their code.
struct NamedCursor {
  std::string_view code;
  Cursor cursor;
};
constexpr NamedCursor cursor_codes[] = {
    {"Home", home},        {"ArrowUp", up}, {"PageUp", page_up}, {"ArrowLeft", left},
    {"ArrowRight", right}, {"End", end},    {"ArrowDown", down}, {"PageDown", page_down},
    {"Insert", insert},    {"Delete", del},
};

// What the character key at `code` types on a US keyboard, without and with Shift.
struct UsChar {
  std::string_view code;
  char plain, shifted;
};
constexpr UsChar us_signs[] = {
    {"Space", ' ', ' '},          {"Minus", '-', '_'},        {"Equal", '=', '+'},
    {"BracketLeft", '[', '{'},    {"BracketRight", ']', '}'}, {"Backslash", '\\', '|'},
    {"IntlBackslash", '\\', '|'}, {"Semicolon", ';', ':'},    {"Quote", '\'', '"'},
    {"Backquote", '`', '~'},      {"Comma", ',', '<'},        {"Period", '.', '>'},
    {"Slash", '/', '?'},
};

UsChar us_char(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return {code, static_cast<char>(code[3] - 'A' + 'a'), code[3]};
  static constexpr char shifted_digits[] = ")!@#$%^&*(";
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
    return {code, code[5], shifted_digits[code[5] - '0']};
  for (const UsChar& u : us_signs)
    if (u.code == code) return u;
  return {code, 0, 0};
}

// Alt with a character key: the key's scan code and no character; the digit row and its two
// keys after it have scan codes of their own.
std::uint16_t alt_word(char c) {
  if (c >= '1' && c <= '9') return word(0x78 + (c - '1'));
  if (c == '0') return word(0x81);
  if (c == '-') return word(0x82);
  if (c == '=') return word(0x83);
  return word(key::from_ascii(static_cast<std::uint8_t>(c)) >> 8);
}

// Ctrl with a character key: the letters' control codes, and the few other keys that have
// one. 0 for the rest.
std::uint16_t ctrl_word(char c) {
  if (c >= 'a' && c <= 'z') return key::ctrl(c);
  switch (c) {
    case '2':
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
      return key::space;
    default:
      return 0;
  }
}

// The one character `key` types, when it is a single one beyond ASCII (UTF-8); 0 otherwise.
char32_t typed_beyond_ascii(std::string_view key) {
  if (key.empty()) return 0;
  const auto lead = static_cast<unsigned char>(key[0]);
  const std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (extra == 0 || key.size() != extra + 1) return 0;
  char32_t c = lead & (0x3F >> extra);
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(key[i]);
    if ((b & 0xC0) != 0x80) return 0;
    c = c << 6 | (b & 0x3F);
  }
  return c;
}

std::uint16_t character_word(std::string_view code, std::string_view key, unsigned modifiers) {
  const Mods m = mods_of(modifiers);
  const UsChar us = us_char(code);
  if (!m.ctrl && !m.alt) {
    // Typing goes by what the key types in the user's layout: an ASCII character as the US
    // key that types it, one beyond ASCII as its code page 437 byte with no scan code.
    if (key.size() == 1 && key[0] >= ' ' && key[0] <= '~')
      return key::from_ascii(static_cast<std::uint8_t>(key[0]));
    if (const char32_t c = typed_beyond_ascii(key)) {
      const auto b = unicode_to_cp437(c);
      return b ? word(0, *b) : 0;
    }
  }
  if (us.plain == 0) return 0;
  if (m.alt) return us.plain == ' ' ? word(0x39) : alt_word(us.plain);
  if (m.ctrl) return ctrl_word(us.plain);
  bool shifted = m.shift;
  if ((modifiers & web_mod::caps_lock) != 0 && us.plain >= 'a' && us.plain <= 'z')
    shifted = !shifted;
  return key::from_ascii(static_cast<std::uint8_t>(shifted ? us.shifted : us.plain));
}

// The keypad: digits and point with Num Lock (the keypad's scan codes with the character),
// the cursor block without it; its operators and Enter.
std::uint16_t keypad_word(std::string_view code, unsigned modifiers) {
  const Mods m = mods_of(modifiers);
  const bool num = (modifiers & web_mod::num_lock) != 0 && !m.shift;
  struct Pad {
    std::string_view code;
    Cursor cursor;  // cursor_keys: none
    std::uint8_t scan;
    char ch;
  };
  static constexpr Pad pad[] = {
      {"Numpad7", home, 0x47, '7'},        {"Numpad8", up, 0x48, '8'},
      {"Numpad9", page_up, 0x49, '9'},     {"Numpad4", left, 0x4B, '4'},
      {"Numpad5", cursor_keys, 0x4C, '5'}, {"Numpad6", right, 0x4D, '6'},
      {"Numpad1", end, 0x4F, '1'},         {"Numpad2", down, 0x50, '2'},
      {"Numpad3", page_down, 0x51, '3'},   {"Numpad0", insert, 0x52, '0'},
      {"NumpadDecimal", del, 0x53, '.'},
  };
  for (const Pad& p : pad) {
    if (p.code != code) continue;
    if (num && !m.ctrl && !m.alt) return word(p.scan, p.ch);
    return p.cursor == cursor_keys ? 0 : cursor_word(p.cursor, m);
  }
  if (code == "NumpadEnter") return m.alt ? word(0x1C) : m.ctrl ? word(0x1C, 0x0A) : key::enter;
  if (code == "NumpadAdd") return word(0x4E, '+');
  if (code == "NumpadSubtract") return word(0x4A, '-');
  if (code == "NumpadMultiply") return word(0x37, '*');
  if (code == "NumpadDivide") return word(0x35, '/');
  return 0;
}

}  // namespace

std::uint16_t web_key_word(std::string_view code, std::string_view key, unsigned modifiers) {
  const Mods m = mods_of(modifiers);
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    for (const char c : code.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : 99;
    if (n >= 1 && n <= 12) return function_word(n, m);
  }
  if (code == "Escape") return m.alt ? word(0x01) : key::esc;
  if (code == "Enter") return m.alt ? word(0x1C) : m.ctrl ? word(0x1C, 0x0A) : key::enter;
  if (code == "Backspace") return m.alt ? word(0x0E) : m.ctrl ? word(0x0E, 0x7F) : key::backspace;
  if (code == "Tab") {
    if (m.shift) return key::shift_tab;
    return m.alt ? word(0xA5) : m.ctrl ? word(0x94) : key::tab;
  }
  for (const NamedCursor& c : cursor_codes)
    if (c.code == code) return cursor_word(c.cursor, m);
  if (code.starts_with("Numpad")) return keypad_word(code, modifiers);
  return character_word(code, key, modifiers);
}

}  // namespace pc
