/*
 * Keeps the window, the attributes and the random seed in one static object, which state() hands
 * out by reference and rebuilds when the machine's boot count has changed. Output calls feed their
 * bytes to put(), which reads the cursor from the video object, writes one cell and stores the
 * cursor again. No cursor position is held here, so a move made elsewhere through the BIOS counts
 * from the next byte on. Line input takes another path: TeletypeEcho follows the whole screen and
 * leaves window and current attribute aside.
 */
#include "rtl/console/console_lib.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "pc/regs.h"
#include "rtl/console/line_input.h"

namespace rtl {

namespace {

// The library's state for one boot of the machine. The window is kept 0-based.
struct Console {
  std::uint64_t boot = 0;
  // Both corners are inclusive. state() replaces these defaults with the real screen size before
  // handing the object out.
  int left = 0, top = 0, right = 79, bottom = 24;
  std::uint8_t attribute = 0x07;
  std::uint8_t normal = 0x07;
  std::uint32_t seed = 1;
};

Console con;

pc::Video& video() {
  return pc::machine().video;
}

void whole_screen(Console& c) {
  c.left = 0;
  c.top = 0;
  c.right = video().columns() - 1;
  c.bottom = video().rows() - 1;
}

// The state, started afresh at the first use after a boot: the normal attribute is the one of
// the cell under the cursor as the program found it.
Console& state() {
  pc::Machine& m = pc::machine();
  if (con.boot != m.boots()) {
    // Replacing the whole object also puts the seed back to 1, which makes the random sequence
    // repeat after each boot.
    con = Console{};
    con.boot = m.boots();
    // The attribute is the high byte of the cell: 9F41h gives 9Fh, and without the blink bit 1Fh.
    // Outside text mode there is no cell to read and 07h stays.
    if (m.video.text_mode())
      con.normal =
          static_cast<std::uint8_t>((m.video.read_cell(m.video.active_page()) >> 8) & 0x7F);
    con.attribute = con.normal;
    whole_screen(con);
  }
  return con;
}

std::uint8_t* cell_at(int column, int row) {
  // Two bytes a cell: column 5, row 2 on an 80-column screen is at offset (2 × 80 + 5) × 2 = 330.
  // Nothing is checked here, so callers must pass a place on the screen.
  return video().visible_page() + (row * video().columns() + column) * 2;
}

bool on_screen(int column, int row) {
  return column >= 0 && row >= 0 && column < video().columns() && row < video().rows();
}

void set_cursor(int column, int row) {
  video().set_cursor(video().active_page(),
                     {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)});
}

void put(Console& c, std::uint8_t ch) {
  pc::Video& v = video();
  if (!v.text_mode()) return;
  const pc::CursorPos pos = v.cursor(v.active_page());
  int x = pos.column;
  int y = pos.row;
  switch (ch) {
    case '\a':
      break;
    case '\b':
      if (x > c.left) --x;
      break;
    case '\r':
      x = c.left;
      break;
    case '\n':
      ++y;
      break;
    default:
      // The cursor comes from the BIOS data and may lie off the screen; the test keeps the write
      // inside the page, while the cursor still advances.
      if (on_screen(x, y)) {
        std::uint8_t* cell = cell_at(x, y);
        cell[0] = ch;
        cell[1] = c.attribute;
      }
      if (++x > c.right) {
        x = c.left;
        ++y;
      }
  }
  // Reached by a line feed and by a wrap alike. With bottom 24, a y of 25 scrolls the window once
  // and returns to 24.
  if (y > c.bottom) {
    v.scroll_up(1, c.attribute, c.top, c.left, c.bottom, c.right);
    y = c.bottom;
  }
  set_cursor(x, y);
}

int put_string(Console& c, const char* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) put(c, static_cast<std::uint8_t>(s[i]));
  return static_cast<int>(n);
}

bool valid_rect(int left, int top, int right, int bottom) {
  return video().text_mode() && left >= 1 && top >= 1 && left <= right && top <= bottom &&
         right <= video().columns() && bottom <= video().rows();
}

// The echo of a line read from standard input: as the BIOS teletype writes a character,
// keeping the cell's attribute, but every byte as its glyph, so that a control character
// stored in the line shows rather than acts.
class TeletypeEcho : public LineEcho {
 public:
  void put(std::uint8_t ch) override { video().teletype_glyph(ch); }
  void erase() override {
    pc::Video& v = video();
    if (!v.text_mode()) return;
    const pc::CursorPos pos = v.cursor(v.active_page());
    int x = pos.column;
    int y = pos.row;
    if (x > 0) {
      --x;
    } else if (y > 0) {
      --y;
      x = v.columns() - 1;
    } else {
      return;
    }
    // Only the character byte changes, so the cell keeps its attribute. From column 0 of row 5 the
    // erased cell is the last one of row 4.
    if (on_screen(x, y)) cell_at(x, y)[0] = ' ';
    set_cursor(x, y);
  }
  void end_line() override {
    video().teletype('\r');
    video().teletype('\n');
  }
};

}  // namespace

void textmode(int mode) {
  if (mode != c80 && mode != c4350) return;
  // Must come before the mode change: on first use it reads the normal attribute from the cell
  // under the cursor, which the mode change blanks to 07h.
  Console& c = state();
  pc::Regs r;
  r.ah = 0x00;
  r.al = static_cast<std::uint8_t>(mode);
  pc::int86(0x10, r);
  // Reads the size of the mode just set, so it has to follow the interrupt.
  whole_screen(c);
  c.attribute = c.normal;
}

void window(int left, int top, int right, int bottom) {
  Console& c = state();
  if (left < 1 || top < 1 || left > right || top > bottom || right > video().columns() ||
      bottom > video().rows())
    return;
  c.left = left - 1;
  c.top = top - 1;
  c.right = right - 1;
  c.bottom = bottom - 1;
  set_cursor(c.left, c.top);
}

void clrscr() {
  Console& c = state();
  pc::Regs r;
  r.ah = 0x06;
  // Scrolling by 0 lines makes the BIOS blank the whole window.
  r.al = 0;
  r.bh = c.attribute;
  r.ch = static_cast<std::uint8_t>(c.top);
  r.cl = static_cast<std::uint8_t>(c.left);
  r.dh = static_cast<std::uint8_t>(c.bottom);
  r.dl = static_cast<std::uint8_t>(c.right);
  pc::int86(0x10, r);
  set_cursor(c.left, c.top);
}

void gotoxy(int x, int y) {
  Console& c = state();
  // For a window of 0-based columns 10 to 69, x may be 1 to 60, and 60 lands on column 69.
  if (x < 1 || y < 1 || x > c.right - c.left + 1 || y > c.bottom - c.top + 1) return;
  set_cursor(c.left + x - 1, c.top + y - 1);
}

int wherex() {
  Console& c = state();
  // Below 1 when the cursor stands left of the window.
  return video().cursor(video().active_page()).column - c.left + 1;
}

int wherey() {
  Console& c = state();
  return video().cursor(video().active_page()).row - c.top + 1;
}

void textcolor(int n) {
  Console& c = state();
  c.attribute = static_cast<std::uint8_t>((c.attribute & 0x70) | (n & 0x8F));
}

void textbackground(int n) {
  Console& c = state();
  // Only the low three bits of n count: 4 turns 1Fh into 4Fh, and 9 gives the same background as
  // 1.
  c.attribute = static_cast<std::uint8_t>((c.attribute & 0x8F) | ((n << 4) & 0x70));
}

void textattr(int attribute) {
  state().attribute = static_cast<std::uint8_t>(attribute);
}

int putch(int ch) {
  put(state(), static_cast<std::uint8_t>(ch));
  return ch & 0xFF;
}

int cputs(const char* s) {
  Console& c = state();
  std::uint8_t last = 0;
  for (; *s != '\0'; ++s) {
    last = static_cast<std::uint8_t>(*s);
    put(c, last);
  }
  return last;
}

int cprintf(const char* format, ...) {
  Console& c = state();
  char small[256];
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  int written = 0;
  // n excludes the NUL: 255 characters still fit, 256 take the second pass. A negative n, a
  // formatting error, writes nothing and returns 0.
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    written = put_string(c, small, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    std::string large(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(large.data(), large.size(), format, again);
    written = put_string(c, large.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
  return written;
}

bool getcells(int left, int top, int right, int bottom, void* dest) {
  state();
  if (!valid_rect(left, top, right, bottom)) return false;
  auto* out = static_cast<std::uint8_t*>(dest);
  const std::size_t row_bytes = static_cast<std::size_t>(right - left + 1) * 2;
  for (int row = top - 1; row < bottom; ++row, out += row_bytes)
    std::copy_n(cell_at(left - 1, row), row_bytes, out);
  return true;
}

bool putcells(int left, int top, int right, int bottom, const void* src) {
  // Called for its effect: on first use the normal attribute must be read before cells are
  // overwritten.
  state();
  if (!valid_rect(left, top, right, bottom)) return false;
  const auto* in = static_cast<const std::uint8_t*>(src);
  const std::size_t row_bytes = static_cast<std::size_t>(right - left + 1) * 2;
  for (int row = top - 1; row < bottom; ++row, in += row_bytes)
    std::copy_n(in, row_bytes, cell_at(left - 1, row));
  return true;
}

void setcursortype(CursorType type) {
  state();
  pc::Regs r;
  r.ah = 0x01;
  switch (type) {
    case CursorType::hidden:
      // Bit 5 of the start line hides the cursor.
      r.ch = 0x20;
      r.cl = 0x07;
      break;
    case CursorType::underline:
      r.ch = 6;
      r.cl = 7;
      break;
    case CursorType::solid:
      r.ch = 0;
      r.cl = 7;
      break;
  }
  pc::int86(0x10, r);
}

bool kbhit() {
  return pc::machine().keyboard.char_waiting();
}

int getch() {
  return pc::machine().keyboard.read_char("a key read (getch)");
}

int getche() {
  const int ch = pc::machine().keyboard.read_char("a key read (getche)");
  // The 0 that starts an extended key is no character to show.
  if (ch != 0) putch(ch);
  return ch;
}

std::size_t getline(char* buffer, std::size_t capacity) {
  state();
  TeletypeEcho echo;
  return read_line(buffer, capacity, echo);
}

int random_number() {
  Console& c = state();
  // Unsigned arithmetic wraps modulo 2^32. From seed 1 the first state is 1103527590, whose upper
  // half gives 16838.
  c.seed = c.seed * 1103515245u + 12345u;
  return static_cast<int>((c.seed >> 16) & random_max);
}

ConsoleInfo console_info() {
  Console& c = state();
  const pc::CursorPos pos = video().cursor(video().active_page());
  return {c.left + 1,         c.top + 1,
          c.right + 1,        c.bottom + 1,
          c.attribute,        c.normal,
          video().mode(),     video().columns(),
          video().rows(),     pos.column - c.left + 1,
          pos.row - c.top + 1};
}

}  // namespace rtl
