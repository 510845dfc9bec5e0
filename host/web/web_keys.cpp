#include "host/web/web_keys.h"

#include <array>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace host {

namespace {

using Mods = pc::key::Modifiers;

Mods mods_of(unsigned m) {
  return {(m & web_mod::shift) != 0, (m & web_mod::ctrl) != 0, (m & web_mod::alt) != 0};
}

// The named keys of the cursor block by their code.
struct NamedCursor {
  std::string_view code;
  std::uint16_t key_word;
};
constexpr NamedCursor cursor_codes[] = {
    {"Home", pc::key::home},      {"ArrowUp", pc::key::up},         {"PageUp", pc::key::page_up},
    {"ArrowLeft", pc::key::left}, {"ArrowRight", pc::key::right},   {"End", pc::key::end},
    {"ArrowDown", pc::key::down}, {"PageDown", pc::key::page_down}, {"Insert", pc::key::insert},
    {"Delete", pc::key::del},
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

// The one character `key` types, when it is a single one beyond ASCII (UTF-8); 0 otherwise.
char32_t typed_beyond_ascii(std::string_view key) {
  if (key.empty()) return 0;
  std::size_t end = 0;
  const std::optional<char32_t> c = pc::utf8_decode(key, end);
  return c && end == key.size() && *c >= 0x80 ? *c : 0;
}

std::uint16_t character_word(std::string_view code, std::string_view key, unsigned modifiers) {
  const Mods m = mods_of(modifiers);
  const UsChar us = us_char(code);
  if (!m.ctrl && !m.alt) {
    // Typing goes by what the key types in the user's layout: an ASCII character as the US
    // key that types it, one beyond ASCII as its code page 437 byte with no scan code.
    if (key.size() == 1 && key[0] >= ' ' && key[0] <= '~')
      return pc::key::from_ascii(static_cast<std::uint8_t>(key[0]));
    if (const char32_t c = typed_beyond_ascii(key)) {
      const auto b = pc::unicode_to_cp437(c);
      return b ? pc::key::word(0, *b) : 0;
    }
  }
  if (us.plain == 0) return 0;
  return pc::key::character_key(us.plain, us.shifted, m, (modifiers & web_mod::caps_lock) != 0);
}

// The keypad's keys by the character they are marked with ("Numpad7", "NumpadAdd", …).
std::uint16_t keypad_word(std::string_view code, unsigned modifiers) {
  static constexpr struct {
    std::string_view code;
    char marked;
  } named[] = {
      {"NumpadDecimal", '.'},  {"NumpadEnter", '\r'},   {"NumpadAdd", '+'},
      {"NumpadSubtract", '-'}, {"NumpadMultiply", '*'}, {"NumpadDivide", '/'},
  };
  char marked = 0;
  if (code.size() == 7 && code[6] >= '0' && code[6] <= '9') marked = code[6];
  for (const auto& n : named)
    if (n.code == code) marked = n.marked;
  if (marked == 0) return 0;
  return pc::key::keypad_key(marked, (modifiers & web_mod::num_lock) != 0, mods_of(modifiers));
}

}  // namespace

std::uint16_t web_key_word(std::string_view code, std::string_view key, unsigned modifiers) {
  const Mods m = mods_of(modifiers);
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    for (const char c : code.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : 99;
    if (n >= 1 && n <= 12) return pc::key::function_key(n, m);
  }
  if (code == "Escape") return pc::key::esc_key(m);
  if (code == "Enter") return pc::key::enter_key(m);
  if (code == "Backspace") return pc::key::backspace_key(m);
  if (code == "Tab") return pc::key::tab_key(m);
  for (const NamedCursor& c : cursor_codes)
    if (c.code == code) return pc::key::cursor_key(c.key_word, m);
  if (code.starts_with("Numpad")) return keypad_word(code, modifiers);
  return character_word(code, key, modifiers);
}

}  // namespace host
