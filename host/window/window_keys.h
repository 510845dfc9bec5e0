// The window's key events into BIOS key words of a US keyboard.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

// The key word of a key pressed in the window: the named keys (cursor block, F1..F12, Esc,
// Enter, Backspace, Tab, the keypad) by their key code, the character keys by where they sit
// on a US keyboard (their scan code), each with Shift, Ctrl and Alt as the BIOS gives them.
// 0 for a key the BIOS has no word for, for modifier keys alone, and for a character key of
// another layout that types a letter outside ASCII (its text comes as typed text instead).
std::uint16_t window_key_word(SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers);

// Typed text (UTF-8): each character outside ASCII that code page 437 has, as its byte with
// no scan code, as the PC's Alt+keypad typed it. ASCII characters come as key presses, so
// they are left out here.
void window_text_words(std::string_view utf8, std::vector<std::uint16_t>& out);

}  // namespace host
