/*
 * Turns an SDL key press, or a run of typed UTF-8, into 16-bit key words built by pc::key. A press
 * is tried as a function key, then as another named key, then as a keypad key, and last as a
 * character key by its position. The two entry points share the characters out: an unmodified
 * character key whose code lies beyond ASCII gives 0 here and is left to the typed text, which in
 * turn drops ASCII, so that one stroke is not entered twice.
 */
#include "host/window/window_keys.h"

#include <array>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace host {

namespace {

using Mods = pc::key::Modifiers;

// SDL's masks hold the left and the right key's bits, so either side counts.
Mods mods_of(std::uint16_t m) {
  return {(m & KMOD_SHIFT) != 0, (m & KMOD_CTRL) != 0, (m & KMOD_ALT) != 0};
}

// What the character key at `scancode` types on a US keyboard, without and with Shift;
// 0 for a key that is no character key.
struct UsChar {
  char plain, shifted;
};

UsChar us_char(SDL_Scancode scancode) {
  const int s = scancode;
  // SDL numbers the letters in one run, A to Z: SDL_SCANCODE_A + 2 gives 'c' and 'C'.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
    const char c = static_cast<char>('a' + (s - SDL_SCANCODE_A));
    return {c, static_cast<char>(c - 'a' + 'A')};
  }
  static constexpr char digits[] = "1234567890";
  static constexpr char shifted_digits[] = "!@#$%^&*()";
  // SDL's digit row runs 1 to 9 and then 0, hence the order of both strings: the 0 key has index 9
  // and gives '0' and ')'.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0)
    return {digits[s - SDL_SCANCODE_1], shifted_digits[s - SDL_SCANCODE_1]};
  switch (scancode) {
    case SDL_SCANCODE_SPACE:
      return {' ', ' '};
    case SDL_SCANCODE_MINUS:
      return {'-', '_'};
    case SDL_SCANCODE_EQUALS:
      return {'=', '+'};
    case SDL_SCANCODE_LEFTBRACKET:
      return {'[', '{'};
    case SDL_SCANCODE_RIGHTBRACKET:
      return {']', '}'};
    // The two extra keys of ISO keyboards have no place on a US one; they count as its backslash.
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_NONUSBACKSLASH:
      return {'\\', '|'};
    case SDL_SCANCODE_SEMICOLON:
      return {';', ':'};
    case SDL_SCANCODE_APOSTROPHE:
      return {'\'', '"'};
    case SDL_SCANCODE_GRAVE:
      return {'`', '~'};
    case SDL_SCANCODE_COMMA:
      return {',', '<'};
    case SDL_SCANCODE_PERIOD:
      return {'.', '>'};
    case SDL_SCANCODE_SLASH:
      return {'/', '?'};
    default:
      return {0, 0};
  }
}

std::uint16_t character_word(SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers) {
  const UsChar us = us_char(scancode);
  if (us.plain == 0) return 0;
  const Mods m = mods_of(modifiers);
  // A key of another layout that types a letter beyond ASCII: its typed text is the key.
  if (!m.ctrl && !m.alt && (key & SDLK_SCANCODE_MASK) == 0 && key >= 0x80) return 0;
  // With Ctrl or Alt held, a key beyond ASCII gets here too and counts by its position: Alt with
  // the German ö (0xF6) is Alt with the US ';' key. Caps Lock goes in apart from Shift, since it
  // is no Shift for digits and signs.
  return pc::key::character_key(us.plain, us.shifted, m, (modifiers & KMOD_CAPS) != 0);
}

// The keypad's keys by the character they are marked with.
std::uint16_t keypad_word(SDL_Keycode key, std::uint16_t modifiers) {
  static constexpr struct {
    SDL_Keycode key;
    char marked;
  } pad[] = {
      {SDLK_KP_0, '0'},    {SDLK_KP_1, '1'},     {SDLK_KP_2, '2'},        {SDLK_KP_3, '3'},
      {SDLK_KP_4, '4'},    {SDLK_KP_5, '5'},     {SDLK_KP_6, '6'},        {SDLK_KP_7, '7'},
      {SDLK_KP_8, '8'},    {SDLK_KP_9, '9'},     {SDLK_KP_PERIOD, '.'},   {SDLK_KP_ENTER, '\r'},
      {SDLK_KP_PLUS, '+'}, {SDLK_KP_MINUS, '-'}, {SDLK_KP_MULTIPLY, '*'}, {SDLK_KP_DIVIDE, '/'},
  };
  for (const auto& p : pad)
    if (p.key == key)
      return pc::key::keypad_key(p.marked, (modifiers & KMOD_NUM) != 0, mods_of(modifiers));
  return 0;
}

}  // namespace

std::uint16_t window_key_word(SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers) {
  const Mods m = mods_of(modifiers);
  // F1 to F12 have consecutive key codes, so F5 gives 5. F13 and up are not character keys either
  // and end as 0.
  if (key >= SDLK_F1 && key <= SDLK_F12) return pc::key::function_key(key - SDLK_F1 + 1, m);
  switch (key) {
    case SDLK_ESCAPE:
      return pc::key::esc_key(m);
    case SDLK_RETURN:
      return pc::key::enter_key(m);
    case SDLK_BACKSPACE:
      return pc::key::backspace_key(m);
    case SDLK_TAB:
      return pc::key::tab_key(m);
    case SDLK_UP:
      return pc::key::cursor_key(pc::key::up, m);
    case SDLK_DOWN:
      return pc::key::cursor_key(pc::key::down, m);
    case SDLK_LEFT:
      return pc::key::cursor_key(pc::key::left, m);
    case SDLK_RIGHT:
      return pc::key::cursor_key(pc::key::right, m);
    case SDLK_HOME:
      return pc::key::cursor_key(pc::key::home, m);
    case SDLK_END:
      return pc::key::cursor_key(pc::key::end, m);
    case SDLK_PAGEUP:
      return pc::key::cursor_key(pc::key::page_up, m);
    case SDLK_PAGEDOWN:
      return pc::key::cursor_key(pc::key::page_down, m);
    case SDLK_INSERT:
      return pc::key::cursor_key(pc::key::insert, m);
    case SDLK_DELETE:
      return pc::key::cursor_key(pc::key::del, m);
    default:
      break;
  }
  // A 0 means go on to the character keys; the keypad's scan codes are not among those us_char
  // knows, so they still end as 0.
  if (const std::uint16_t w = keypad_word(key, modifiers)) return w;
  return character_word(key, scancode, modifiers);
}

void window_text_words(std::string_view utf8, std::vector<std::uint16_t>& out) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    // The loop has no step of its own: utf8_decode must move i on, for malformed bytes as well, or
    // it would never end.
    const std::optional<char32_t> c = pc::utf8_decode(utf8, i);
    if (!c || *c < 0x80) continue;
    // A character without a CP437 byte is dropped; é (U+00E9) becomes byte 0x82 with scan code 0.
    if (const auto b = pc::unicode_to_cp437(*c)) out.push_back(pc::key::word(0, *b));
  }
}

}  // namespace host
