// The console library of the run time: a text window with a current attribute, cursor control,
// console output and input, cell rectangles, delay and the pseudo-random generator.
//
// Positions are 1-based. gotoxy, wherex and wherey count within the current window; window,
// getcells and putcells take screen positions. Everything works on the running pc::machine()
// and its active text page: cells are written straight into video memory, the cursor, cursor
// shape, scrolling and mode changes go through the video BIOS.
//
// The library starts (at its first use after the machine boots) with the window as the whole
// screen and the current attribute as the normal attribute: the attribute of the cell under
// the cursor, its blink bit cleared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine.h"

namespace rtl {

// Text modes: 80 × 25 colour (8 × 16 font) and 80 × 50 colour (VGA, 8 × 8 font).
inline constexpr int c80 = 3;
inline constexpr int c4350 = 64;

// Selects text mode c80 or c4350 (others are ignored). The screen is blanked, the window
// becomes the whole screen, the current attribute the normal attribute, and the cursor the
// underline cursor at the top left.
void textmode(int mode);

// Sets the window to screen columns left..right, rows top..bottom (inclusive) and puts the
// cursor at its top-left cell. A window that does not fit on the screen is ignored.
void window(int left, int top, int right, int bottom);

// Fills the window with spaces in the current attribute; the cursor goes to its top left.
void clrscr();

// Moves the cursor to column x, row y of the window; a place outside the window is ignored.
void gotoxy(int x, int y);
// The cursor's column and row counted from the window's top-left cell (1, 1).
int wherex();
int wherey();

// Attribute changes. textcolor keeps the background: attribute = (attribute AND 70h) OR
// (n AND 8Fh), so n may carry the blink bit (80h). textbackground keeps foreground and blink.
void textcolor(int n);
void textbackground(int n);
void textattr(int attribute);

// Console output, in the current attribute, inside the window. LF moves one row down keeping
// the column, CR goes to the window's left column, BS one column back (stopping at the
// window's left edge), BEL shows nothing; any other byte is written as a character. Writing
// past the window's right edge goes on at the left of the next row; moving past its bottom
// scrolls the window up one row, the new row blank in the current attribute.
int putch(int ch);
// Writes a NUL-terminated string; returns its last character written, or 0.
int cputs(const char* s);
// Formats as printf does and writes the result as cputs does; the arguments are only data
// (a '%' in a string argument is written as it is). Returns the number of bytes written.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Copies the screen rectangle of columns left..right, rows top..bottom (1-based, inclusive)
// into `dest`, row after row, two bytes a cell (character, attribute), or back from `src`.
// False, copying nothing, when the rectangle is empty or does not lie on the screen.
bool getcells(int left, int top, int right, int bottom, void* dest);
bool putcells(int left, int top, int right, int bottom, const void* src);

// The cursor's shape: hidden, the underline cursor (scan lines 6-7), or a solid block.
enum class CursorType { hidden, underline, solid };
void setcursortype(CursorType type);

// Whether a key waits to be read.
bool kbhit();
// Reads a key without echo, as DOS console input gives it: an extended key gives 0 and then,
// on the next read, its scan code.
int getch();
// Reads a key as getch does and echoes it through putch (in the current attribute).
int getche();

// Reads a line from standard input (the keyboard) into `buffer`, at most capacity − 1
// characters and a NUL; returns the number of characters stored. Characters past that are
// refused; control characters other than Enter and Backspace are stored like any other. The
// echo goes as the video BIOS teletype writes, on the whole screen rather than the window: it
// writes each character as its glyph (a control character shows, it does not act) and keeps
// each cell's attribute; Backspace takes
// back the last character and blanks its cell; Enter is not stored and moves the cursor to
// column 1 of the next screen row. When the redirected input ends, the line ends with what
// it holds.
std::size_t getline(char* buffer, std::size_t capacity);

// Millisecond busy wait: pc::delay (machine.h).

// The run-time pseudo-random generator: 0..32767, never seeded, so every run (every boot of
// the machine) gives the same sequence.
int random_number();
inline constexpr int random_max = 32767;

// The library's state, for programs that look at it and for tests.
struct ConsoleInfo {
  int left, top, right, bottom;  // the window, 1-based screen positions
  std::uint8_t attribute;        // the current attribute
  std::uint8_t normal;           // the normal attribute
  int mode;                      // the video mode
  int columns, rows;             // the screen's size
  int x, y;                      // the cursor, as wherex and wherey give it
};
ConsoleInfo console_info();

}  // namespace rtl
