// The page's keyboard events into BIOS key words of a US keyboard.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// Modifier bits of a key event, as the page's glue passes them.
namespace web_mod {
inline constexpr unsigned shift = 1;
inline constexpr unsigned ctrl = 2;
inline constexpr unsigned alt = 4;
inline constexpr unsigned caps_lock = 8;
inline constexpr unsigned num_lock = 16;
}  // namespace web_mod

// The key word of a key pressed in the page: `code` names where the key sits on the keyboard
// ("KeyA", "ArrowUp", "F1", "Numpad7"), `key` is what it types in the user's layout ("a",
// "ArrowUp", "é"). The named keys, and the character keys with Ctrl or Alt, go by where they
// sit on a US keyboard, as on the window host; a character typed without them is the
// character of the user's layout: ASCII as the US key that types it, beyond ASCII as its code
// page 437 byte with no scan code. 0 for a key the BIOS has no word for, and for modifier keys
// alone.
std::uint16_t web_key_word(std::string_view code, std::string_view key, unsigned modifiers);

}  // namespace host
