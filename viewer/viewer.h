// The ANSI viewer: its display state, text output, screen effects, renderer, file view, file
// list and options. Every routine and global of the program is declared here, under its own
// name, for the program's entry, its tests and the tools that reuse the renderer.
#pragma once

#include <cstdint>

#include "pc/regs.h"

namespace viewer {

// Display state, set by main() before anything is drawn.
extern std::uint8_t curattr;    // attribute of everything out1ch writes
extern std::int16_t botline;    // last text row in use: 24, or 49 while a file is shown in 80x50
extern std::int16_t status;     // option bits below
extern std::int16_t msdelay;    // rendering delay level 0..6: milliseconds after each character
extern int numf;                // number of *.ANS files in the list
extern std::uint8_t* cursor_a;  // page 0's cursor in the BIOS data area: column, row

inline constexpr std::int16_t opt_pause = 1;
inline constexpr std::int16_t opt_80x50 = 2;
inline constexpr std::int16_t opt_monoc = 4;

// Exit status when no *.ANS file is found (the normal end is 0; a failed allocation 255).
inline constexpr int exit_nofiles = 1;

// Screens compiled from assets/: the title screen (80 × 25, also holds the list screen while
// a file is shown), the closing logo (80 × 17) and the credit lines (80 × 5).
extern std::uint8_t image[4000];
extern const std::uint8_t closes[2720];
extern const std::uint8_t lword[800];

// The pause bar: 80 cells and a zero byte.
extern const std::uint8_t pauses[161];
// Attributes of the delay word by level.
extern const std::uint8_t dcolor[4];

// One listed file. The name is kept whole, as the directory holds it, and takes only the bytes
// it needs: the names are packed one after another behind the records, in the same block of
// the heap, and each record points to its own. The list shows what of a name fits.
struct filerec {
  char* fn;
};

// Text output through the video BIOS.
void videoint(const pc::Regs& r);
void goxy(std::int8_t x, std::int8_t y);
void out1ch(std::uint8_t ch);
void outch(std::uint8_t ch);
void outs(const char* s);
void npr(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void lf();
void bs();
void clrscrb();

// Scrolling, screen save and screen effects.
void scroll_up1(std::uint8_t x, std::uint8_t y, std::uint8_t a, std::uint8_t b, std::uint8_t l);
void scroll_down1(std::uint8_t x, std::uint8_t y, std::uint8_t a, std::uint8_t b, std::uint8_t l);
void scroll_up(std::uint8_t l);
void refresh(std::uint8_t p);
std::uint8_t* savescr(std::int16_t x, std::int16_t y, std::int16_t a, std::int16_t b);
void flicker(const std::uint8_t* buf, std::int16_t ln, std::int16_t dlay);
void phaseout();
void overlay(const std::uint8_t* buf, std::int16_t numb, std::int16_t start);
void closedown();

// The renderer.
void paint(int f);
void eeol(std::int8_t x, std::int8_t y);

// Pause bar and options.
void pause();
void toggle_pause();
void toggle_delay();
void toggle_80x50();
void toggle_monoc();

// Viewing a file, and the file list.
void view(const char* fn);
int countdir();
int scandir(filerec** files);
void prfnam(const filerec* f1, std::int8_t num, std::uint8_t hl);
void filesdraw(const filerec* files, int top, int cur);
void main();

}  // namespace viewer
