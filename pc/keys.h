// BIOS key words of a US keyboard: scan code in the high byte, character code in the low byte.
#pragma once

#include <cstdint>

namespace pc::key {

// The key word of scan code `scan` with character code `ch`.
constexpr std::uint16_t word(int scan, int ch = 0) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

inline constexpr std::uint16_t enter = 0x1C0D;
inline constexpr std::uint16_t esc = 0x011B;
inline constexpr std::uint16_t backspace = 0x0E08;
inline constexpr std::uint16_t tab = 0x0F09;
inline constexpr std::uint16_t shift_tab = 0x0F00;
inline constexpr std::uint16_t space = 0x3920;

inline constexpr std::uint16_t f1 = 0x3B00;
inline constexpr std::uint16_t f2 = 0x3C00;
inline constexpr std::uint16_t f3 = 0x3D00;
inline constexpr std::uint16_t f4 = 0x3E00;
inline constexpr std::uint16_t f5 = 0x3F00;
inline constexpr std::uint16_t f6 = 0x4000;
inline constexpr std::uint16_t f7 = 0x4100;
inline constexpr std::uint16_t f8 = 0x4200;
inline constexpr std::uint16_t f9 = 0x4300;
inline constexpr std::uint16_t f10 = 0x4400;
inline constexpr std::uint16_t f11 = 0x8500;
inline constexpr std::uint16_t f12 = 0x8600;

inline constexpr std::uint16_t home = 0x4700;
inline constexpr std::uint16_t up = 0x4800;
inline constexpr std::uint16_t page_up = 0x4900;
inline constexpr std::uint16_t left = 0x4B00;
inline constexpr std::uint16_t right = 0x4D00;
inline constexpr std::uint16_t end = 0x4F00;
inline constexpr std::uint16_t down = 0x5000;
inline constexpr std::uint16_t page_down = 0x5100;
inline constexpr std::uint16_t insert = 0x5200;
inline constexpr std::uint16_t del = 0x5300;

// Shift, Ctrl and Alt as they are held with a key. Where several are, the BIOS gives Alt's
// key word, else Ctrl's, else Shift's.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// F1..F12 by number (1..12), alone or with a modifier; 0 for another number.
std::uint16_t function_key(int n, Modifiers m = {});

// A key of the cursor block (home, up, page_up, left, right, end, down, page_down, insert,
// del above) with a modifier: Shift gives the same word as the key alone. Another word comes
// back unchanged.
std::uint16_t cursor_key(std::uint16_t key_word, Modifiers m = {});

// Esc, Enter, Backspace and Tab with a modifier, as the BIOS reports them (Shift+Tab is the
// back tab).
std::uint16_t esc_key(Modifiers m = {});
std::uint16_t enter_key(Modifiers m = {});
std::uint16_t backspace_key(Modifiers m = {});
std::uint16_t tab_key(Modifiers m = {});

// The keypad's key marked `c` ('0'..'9', '.', '+', '-', '*', '/', or '\r' for its Enter): with
// Num Lock (and no Shift, Ctrl or Alt) the digit or point with the keypad's scan code, without
// it the cursor block's key it doubles as (5 gives 0); the operators and Enter as they are.
std::uint16_t keypad_key(char c, bool num_lock, Modifiers m = {});

// Ctrl with the key that types ASCII character `c` (unshifted): the letters' control codes, and
// the few other keys that have one (Ctrl+2 is NUL, Ctrl+6 RS, Ctrl+- US, Ctrl+[ ESC, Ctrl+\ FS,
// Ctrl+] GS, Ctrl+Space a space); 0 for the rest.
std::uint16_t ctrl_with(char c);

// Alt with the key that types ASCII character `c` (unshifted): the key's scan code and no
// character, the digit row and the two keys after it with scan codes of their own; 0 where no
// key types `c`.
std::uint16_t alt(char c);

// The key word of the key that types ASCII byte `ch` (shifted where it needs Shift; control
// bytes 01h..1Ah as Ctrl+letter, 08h Backspace, 09h Tab, 0Dh Enter, 1Bh Esc). Bytes that no key
// of a US keyboard types (80h..FFh, and a few controls) come with scan code 0, as the BIOS gives
// characters typed with Alt and the keypad.
std::uint16_t from_ascii(std::uint8_t ch);

// Ctrl together with letter `letter` ('a'..'z' or 'A'..'Z').
std::uint16_t ctrl(char letter);

// The character key that types `plain` on a US keyboard, and `shifted` with Shift, as the BIOS
// gives it with `m` held: Alt's word (Alt+Space its scan code alone), else Ctrl's, else the
// character, Caps Lock shifting the letters.
std::uint16_t character_key(char plain, char shifted, Modifiers m, bool caps_lock);

}  // namespace pc::key
