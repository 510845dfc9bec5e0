// The page's key events (their code, their key and the modifiers) into BIOS key words.
#include <gtest/gtest.h>

#include <string>

#include "host/web/web_keys.h"
#include "pc/keys.h"

namespace {

namespace key = pc::key;
namespace mod = host::web_mod;

struct Press {
  const char* code;
  const char* key;
  unsigned modifiers;
  std::uint16_t word;
};

// As a browser reports the keys: `code` is where the key sits, `key` what it types.
const Press presses[] = {
    // The cursor block: Shift changes nothing, Ctrl and Alt have words of their own.
    {"ArrowUp", "ArrowUp", 0, key::up},
    {"ArrowDown", "ArrowDown", 0, key::down},
    {"ArrowLeft", "ArrowLeft", 0, key::left},
    {"ArrowRight", "ArrowRight", 0, key::right},
    {"Home", "Home", 0, key::home},
    {"End", "End", 0, key::end},
    {"PageUp", "PageUp", 0, key::page_up},
    {"PageDown", "PageDown", 0, key::page_down},
    {"Insert", "Insert", 0, key::insert},
    {"Delete", "Delete", 0, key::del},
    {"ArrowUp", "ArrowUp", mod::shift, key::up},
    {"Home", "Home", mod::ctrl, 0x7700},
    {"ArrowDown", "ArrowDown", mod::ctrl, 0x9100},
    {"ArrowLeft", "ArrowLeft", mod::alt, 0x9B00},
    // Function keys alone and with each modifier; F11 and F12 have the extended words.
    {"F1", "F1", 0, key::f1},
    {"F2", "F2", 0, key::f2},
    {"F3", "F3", 0, key::f3},
    {"F10", "F10", 0, key::f10},
    {"F11", "F11", 0, key::f11},
    {"F12", "F12", 0, key::f12},
    {"F1", "F1", mod::shift, 0x5400},
    {"F10", "F10", mod::ctrl, 0x6700},
    {"F2", "F2", mod::alt, 0x6900},
    {"F13", "F13", 0, 0},
    // Esc, Enter, Backspace, Tab.
    {"Escape", "Escape", 0, key::esc},
    {"Enter", "Enter", 0, key::enter},
    {"NumpadEnter", "Enter", 0, key::enter},
    {"Enter", "Enter", mod::ctrl, 0x1C0A},
    {"Backspace", "Backspace", 0, key::backspace},
    {"Backspace", "Backspace", mod::ctrl, 0x0E7F},
    {"Tab", "Tab", 0, key::tab},
    {"Tab", "Tab", mod::shift, key::shift_tab},
    // Typed characters: what the key types, as the US key that types it.
    {"KeyA", "a", 0, 0x1E61},
    {"KeyA", "A", mod::shift, 0x1E41},
    {"KeyA", "A", mod::caps_lock, 0x1E41},
    {"Digit5", "%", mod::shift, 0x0625},
    {"Digit5", "%", 0, 0x0625},  // as a test driver sends it, with no Shift
    {"Space", " ", 0, key::space},
    {"Comma", ",", 0, 0x332C},
    {"Slash", "?", mod::shift, 0x353F},
    // Another layout: the character it types (a German Z key types y), beyond ASCII its
    // code page 437 byte with no scan code, nothing for what code page 437 lacks.
    {"KeyZ", "y", 0, 0x1579},
    {"Semicolon", "\xC3\xB6", 0, 0x0094},  // ö
    {"KeyQ", "\xE2\x82\xAC", 0, 0},        // €
    // Ctrl and Alt go by where the key sits.
    {"KeyC", "c", mod::ctrl, 0x2E03},
    {"KeyZ", "y", mod::ctrl, 0x2C1A},
    {"KeyX", "x", mod::alt, 0x2D00},
    {"Digit1", "1", mod::alt, 0x7800},
    {"BracketLeft", "[", mod::ctrl, 0x1A1B},
    // The keypad: digits with Num Lock, the cursor block without.
    {"Numpad7", "7", mod::num_lock, 0x4737},
    {"Numpad7", "Home", 0, key::home},
    {"Numpad5", "Clear", 0, 0},
    {"NumpadAdd", "+", 0, 0x4E2B},
    // Modifiers alone and keys the BIOS has no word for.
    {"ShiftLeft", "Shift", mod::shift, 0},
    {"ControlLeft", "Control", mod::ctrl, 0},
    {"MetaLeft", "Meta", 0, 0},
    {"CapsLock", "CapsLock", 0, 0},
    {"AudioVolumeUp", "AudioVolumeUp", 0, 0},
    {"", "", 0, 0},
};

TEST(WebKeys, MapsPageKeyEventsToBiosWords) {
  for (const Press& p : presses) {
    SCOPED_TRACE(std::string(p.code) + " / " + p.key + " / " + std::to_string(p.modifiers));
    EXPECT_EQ(host::web_key_word(p.code, p.key, p.modifiers), p.word);
  }
}

}  // namespace
