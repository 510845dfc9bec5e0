// The window's key events into BIOS key words, and typed text beyond ASCII into CP437 bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/window/window_keys.h"
#include "pc/keys.h"

namespace {

namespace key = pc::key;

struct Press {
  SDL_Keycode sym;
  SDL_Scancode scancode;
  std::uint16_t mod;
  std::uint16_t word;
};

constexpr std::uint16_t none = KMOD_NONE;
constexpr std::uint16_t shift = KMOD_LSHIFT;
constexpr std::uint16_t rshift = KMOD_RSHIFT;
constexpr std::uint16_t ctrl = KMOD_LCTRL;
constexpr std::uint16_t rctrl = KMOD_RCTRL;
constexpr std::uint16_t alt = KMOD_LALT;
constexpr std::uint16_t ralt = KMOD_RALT;
constexpr std::uint16_t caps = KMOD_CAPS;
constexpr std::uint16_t num = KMOD_NUM;

// The BIOS key words of a US keyboard (the BIOS's INT 16h tables), pressed as SDL reports
// them on a US layout.
const Press presses[] = {
    // The cursor block: Shift changes nothing, Ctrl and Alt have words of their own.
    {SDLK_UP, SDL_SCANCODE_UP, none, key::up},
    {SDLK_DOWN, SDL_SCANCODE_DOWN, none, key::down},
    {SDLK_LEFT, SDL_SCANCODE_LEFT, none, key::left},
    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, none, key::right},
    {SDLK_HOME, SDL_SCANCODE_HOME, none, key::home},
    {SDLK_END, SDL_SCANCODE_END, none, key::end},
    {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, none, key::page_up},
    {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, none, key::page_down},
    {SDLK_INSERT, SDL_SCANCODE_INSERT, none, key::insert},
    {SDLK_DELETE, SDL_SCANCODE_DELETE, none, key::del},
    {SDLK_UP, SDL_SCANCODE_UP, shift, key::up},
    {SDLK_HOME, SDL_SCANCODE_HOME, ctrl, 0x7700},
    {SDLK_END, SDL_SCANCODE_END, rctrl, 0x7500},
    {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, ctrl, 0x8400},
    {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, ctrl, 0x7600},
    {SDLK_LEFT, SDL_SCANCODE_LEFT, ctrl, 0x7300},
    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, ctrl, 0x7400},
    {SDLK_UP, SDL_SCANCODE_UP, ctrl, 0x8D00},
    {SDLK_DOWN, SDL_SCANCODE_DOWN, ctrl, 0x9100},
    {SDLK_INSERT, SDL_SCANCODE_INSERT, ctrl, 0x9200},
    {SDLK_DELETE, SDL_SCANCODE_DELETE, ctrl, 0x9300},
    {SDLK_HOME, SDL_SCANCODE_HOME, alt, 0x9700},
    {SDLK_UP, SDL_SCANCODE_UP, alt, 0x9800},
    {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, alt, 0x9900},
    {SDLK_LEFT, SDL_SCANCODE_LEFT, ralt, 0x9B00},
    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, alt, 0x9D00},
    {SDLK_END, SDL_SCANCODE_END, alt, 0x9F00},
    {SDLK_DOWN, SDL_SCANCODE_DOWN, alt, 0xA000},
    {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, alt, 0xA100},
    {SDLK_INSERT, SDL_SCANCODE_INSERT, alt, 0xA200},
    {SDLK_DELETE, SDL_SCANCODE_DELETE, alt, 0xA300},
    // F1..F12 alone and with Shift, Ctrl, Alt (Alt wins over Ctrl, Ctrl over Shift).
    {SDLK_F1, SDL_SCANCODE_F1, none, key::f1},
    {SDLK_F2, SDL_SCANCODE_F2, none, key::f2},
    {SDLK_F3, SDL_SCANCODE_F3, none, key::f3},
    {SDLK_F10, SDL_SCANCODE_F10, none, key::f10},
    {SDLK_F11, SDL_SCANCODE_F11, none, key::f11},
    {SDLK_F12, SDL_SCANCODE_F12, none, key::f12},
    {SDLK_F1, SDL_SCANCODE_F1, shift, 0x5400},
    {SDLK_F10, SDL_SCANCODE_F10, rshift, 0x5D00},
    {SDLK_F11, SDL_SCANCODE_F11, shift, 0x8700},
    {SDLK_F12, SDL_SCANCODE_F12, shift, 0x8800},
    {SDLK_F1, SDL_SCANCODE_F1, ctrl, 0x5E00},
    {SDLK_F10, SDL_SCANCODE_F10, ctrl, 0x6700},
    {SDLK_F11, SDL_SCANCODE_F11, ctrl, 0x8900},
    {SDLK_F12, SDL_SCANCODE_F12, ctrl | shift, 0x8A00},
    {SDLK_F1, SDL_SCANCODE_F1, alt, 0x6800},
    {SDLK_F10, SDL_SCANCODE_F10, alt, 0x7100},
    {SDLK_F11, SDL_SCANCODE_F11, alt, 0x8B00},
    {SDLK_F12, SDL_SCANCODE_F12, alt | ctrl, 0x8C00},
    // The named character keys.
    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, none, key::esc},
    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, shift, key::esc},
    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, alt, 0x0100},
    {SDLK_RETURN, SDL_SCANCODE_RETURN, none, key::enter},
    {SDLK_RETURN, SDL_SCANCODE_RETURN, ctrl, 0x1C0A},
    {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, none, key::enter},
    {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, none, key::backspace},
    {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, ctrl, 0x0E7F},
    {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, alt, 0x0E00},
    {SDLK_TAB, SDL_SCANCODE_TAB, none, key::tab},
    {SDLK_TAB, SDL_SCANCODE_TAB, shift, key::shift_tab},
    {SDLK_TAB, SDL_SCANCODE_TAB, ctrl, 0x9400},
    {SDLK_TAB, SDL_SCANCODE_TAB, alt, 0xA500},
    {SDLK_SPACE, SDL_SCANCODE_SPACE, none, key::space},
    {SDLK_SPACE, SDL_SCANCODE_SPACE, alt, 0x3900},
    // Letters: Shift and Caps Lock make capitals (together small ones), Ctrl the control code,
    // Alt the scan code alone.
    {SDLK_a, SDL_SCANCODE_A, none, 0x1E61},
    {SDLK_a, SDL_SCANCODE_A, shift, 0x1E41},
    {SDLK_a, SDL_SCANCODE_A, caps, 0x1E41},
    {SDLK_a, SDL_SCANCODE_A, caps | shift, 0x1E61},
    {SDLK_z, SDL_SCANCODE_Z, none, 0x2C7A},
    {SDLK_q, SDL_SCANCODE_Q, rshift, 0x1051},
    {SDLK_a, SDL_SCANCODE_A, ctrl, 0x1E01},
    {SDLK_c, SDL_SCANCODE_C, ctrl | shift, 0x2E03},
    {SDLK_z, SDL_SCANCODE_Z, rctrl, 0x2C1A},
    {SDLK_a, SDL_SCANCODE_A, alt, 0x1E00},
    {SDLK_x, SDL_SCANCODE_X, alt | shift, 0x2D00},
    // Digits, their shifted signs, and the digit row with Ctrl and Alt.
    {SDLK_1, SDL_SCANCODE_1, none, 0x0231},
    {SDLK_0, SDL_SCANCODE_0, none, 0x0B30},
    {SDLK_1, SDL_SCANCODE_1, shift, 0x0221},
    {SDLK_2, SDL_SCANCODE_2, shift, 0x0340},
    {SDLK_6, SDL_SCANCODE_6, shift, 0x075E},
    {SDLK_0, SDL_SCANCODE_0, shift, 0x0B29},
    {SDLK_2, SDL_SCANCODE_2, ctrl, 0x0300},
    {SDLK_6, SDL_SCANCODE_6, ctrl, 0x071E},
    {SDLK_MINUS, SDL_SCANCODE_MINUS, ctrl, 0x0C1F},
    {SDLK_1, SDL_SCANCODE_1, ctrl, 0},
    {SDLK_1, SDL_SCANCODE_1, alt, 0x7800},
    {SDLK_9, SDL_SCANCODE_9, alt, 0x8000},
    {SDLK_0, SDL_SCANCODE_0, alt, 0x8100},
    {SDLK_MINUS, SDL_SCANCODE_MINUS, alt, 0x8200},
    {SDLK_EQUALS, SDL_SCANCODE_EQUALS, alt, 0x8300},
    // Punctuation, by where it sits on a US keyboard.
    {SDLK_MINUS, SDL_SCANCODE_MINUS, shift, 0x0C5F},
    {SDLK_EQUALS, SDL_SCANCODE_EQUALS, shift, 0x0D2B},
    {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, none, 0x1A5B},
    {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, shift, 0x1B7D},
    {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, shift, 0x2B7C},
    {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, shift, 0x273A},
    {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, shift, 0x2822},
    {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, shift, 0x297E},
    {SDLK_COMMA, SDL_SCANCODE_COMMA, none, 0x332C},
    {SDLK_PERIOD, SDL_SCANCODE_PERIOD, shift, 0x343E},
    {SDLK_SLASH, SDL_SCANCODE_SLASH, shift, 0x353F},
    {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, ctrl, 0x1A1B},
    {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, ctrl, 0x2B1C},
    {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, alt, 0x2700},
    // The keypad: digits with Num Lock, the cursor block without.
    {SDLK_KP_8, SDL_SCANCODE_KP_8, num, 0x4838},
    {SDLK_KP_8, SDL_SCANCODE_KP_8, none, key::up},
    {SDLK_KP_0, SDL_SCANCODE_KP_0, num, 0x5230},
    {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, none, key::del},
    {SDLK_KP_5, SDL_SCANCODE_KP_5, none, 0},
    {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, none, 0x4E2B},
    {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, none, 0x4A2D},
    // Keys with no word: modifiers alone, and keys the PC keyboard did not have.
    {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, shift, 0},
    {SDLK_LCTRL, SDL_SCANCODE_LCTRL, ctrl, 0},
    {SDLK_LALT, SDL_SCANCODE_LALT, alt, 0},
    {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, caps, 0},
    {SDLK_LGUI, SDL_SCANCODE_LGUI, none, 0},
    {SDLK_F13, SDL_SCANCODE_F13, none, 0},
    {SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, none, 0},
};

TEST(WindowKeys, PressesGiveTheBiosKeyWords) {
  for (const Press& p : presses) {
    char name[96];
    std::snprintf(name, sizeof name, "%s (scancode %d) with modifiers %04X", SDL_GetKeyName(p.sym),
                  static_cast<int>(p.scancode), p.mod);
    EXPECT_EQ(host::window_key_word(p.sym, p.scancode, p.mod), p.word) << name;
  }
}

// The character keys go by where they sit, so another layout's keys give the US words for
// their place; a key of that layout that types a letter beyond ASCII is left to its text.
TEST(WindowKeys, CharacterKeysGoByTheirPlaceOnAUsKeyboard) {
  // A German keyboard: Z where the US keyboard has Y.
  EXPECT_EQ(host::window_key_word(SDLK_z, SDL_SCANCODE_Y, none), 0x1579);
  // Its Ä key, where the US keyboard has the apostrophe: the typed text brings it.
  EXPECT_EQ(host::window_key_word(0xE4, SDL_SCANCODE_APOSTROPHE, none), 0);
  // With Ctrl or Alt it is still the key at that place.
  EXPECT_EQ(host::window_key_word(0xE4, SDL_SCANCODE_APOSTROPHE, alt), 0x2800);
}

TEST(WindowKeys, TextBeyondAsciiComesAsItsCodePageByte) {
  struct Typed {
    const char* utf8;
    std::vector<std::uint16_t> words;
  };
  const Typed typed[] = {
      {"a", {}},                               // ASCII comes as key presses
      {"\xC3\xA4", {0x0084}},                  // ä
      {"\xC3\xA9\xC3\x9F", {0x0082, 0x00E1}},  // éß
      {"\xE2\x96\x91", {0x00B0}},              // ░
      {"\xE2\x82\xAC", {}},                    // € is not in code page 437
      {"\xF0\x9F\x98\x80", {}},                // nor is an emoji
      {"x\xC2\xB0y", {0x00F8}},                // ° between ASCII
      {"\xA4\xC3", {}},                        // broken UTF-8 gives nothing
      {"\xC3\xC3\xB1", {0x00A4}},              // a cut sequence, then ñ
  };
  for (const Typed& t : typed) {
    std::vector<std::uint16_t> out;
    host::window_text_words(t.utf8, out);
    EXPECT_EQ(out, t.words) << t.utf8;
  }
}

}  // namespace
