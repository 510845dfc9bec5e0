/*
 * Carries out the video BIOS services directly on the PC's memory. Mode, page, cursor and screen
 * size are read back from the BIOS data area whenever they are needed, so a program that changes
 * those bytes changes what later calls do. int10 unpacks the registers and passes them to the
 * methods; teletype output runs through teletype_glyph and teletype_new_line and, at the bottom
 * row, ends in scroll. Rows, columns and page size are the values set_mode stored, so a mode has
 * to be set before the text calls mean anything.
 */
#include "pc/video.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pc/bios_data.h"

namespace pc {

namespace {

// A page takes more than its cells need: 80 × 25 × 2 is 4000 bytes in a page of 1000h (4096), and
// 80 × 50 × 2 is 8000 in 2000h (8192). The graphics mode has page size 0, which pages() must not
// divide by.
struct ModeInfo {
  std::uint8_t mode;
  int rows;
  int char_height;
  std::uint16_t page_bytes;
};

constexpr ModeInfo modes[] = {
    {mode_text80x25, 25, 16, 0x1000},
    {mode_text80x50, 50, 8, 0x2000},
    {mode_graphics640x480, 30, 16, 0},
};

const ModeInfo* find_mode(std::uint8_t mode) {
  for (const auto& m : modes)
    if (m.mode == mode) return &m;
  return nullptr;
}

// The text buffer at B800 is 32 KiB: eight pages of 80 × 25 or four of 80 × 50.
constexpr std::uint32_t text_buffer_bytes = 0x8000;
constexpr std::uint8_t blank = 0x20;

}  // namespace

// The lookup comes first, so an unknown mode leaves memory and screen untouched.
void Video::set_mode(std::uint8_t mode) {
  const ModeInfo* info = find_mode(mode);
  if (info == nullptr) return;
  mem_.set_byte(bda::video_mode, mode);
  mem_.set_word(bda::columns, 80);
  mem_.set_byte(bda::rows_minus_one, static_cast<std::uint8_t>(info->rows - 1));
  mem_.set_word(bda::char_height, static_cast<std::uint16_t>(info->char_height));
  mem_.set_word(bda::page_bytes, info->page_bytes);
  mem_.set_word(bda::page_start, 0);
  mem_.set_byte(bda::active_page, 0);
  // Eight cursor positions of two bytes, column then row.
  std::memset(mem_.at(bda::cursor_pos), 0, 16);
  set_cursor_shape(CursorShape{});

  std::uint8_t* text = mem_.at(linear(text_segment, 0));
  // text_mode() reads the mode byte stored above, so this already tests the new mode.
  if (text_mode()) {
    for (std::uint32_t i = 0; i < text_buffer_bytes; i += 2) {
      text[i] = blank;
      text[i + 1] = 0x07;
    }
  } else {
    std::memset(text, 0, text_buffer_bytes);
  }
  std::fill(framebuffer_.begin(), framebuffer_.end(), 0);
  framebuffer_changed();
}

int Video::columns() const {
  return mem_.word(bda::columns);
}
int Video::rows() const {
  return mem_.byte(bda::rows_minus_one) + 1;
}
int Video::char_height() const {
  return mem_.word(bda::char_height);
}
std::uint16_t Video::page_bytes() const {
  return mem_.word(bda::page_bytes);
}

// With 1000h bytes a page this gives 8 pages, with 2000h it gives 4. Page size 0, the graphics
// mode, counts as one page.
int Video::pages() const {
  const std::uint16_t bytes = page_bytes();
  return bytes == 0 ? 1 : static_cast<int>(text_buffer_bytes / bytes);
}

std::uint8_t Video::active_page() const {
  return mem_.byte(bda::active_page);
}

// A page number past the last is ignored. The start offset fits its word: page 7 of 80 × 25 begins
// at 7 × 1000h = 7000h.
void Video::select_page(std::uint8_t page) {
  if (page >= pages()) return;
  mem_.set_byte(bda::active_page, page);
  mem_.set_word(bda::page_start, static_cast<std::uint16_t>(page * page_bytes()));
}

// The number is not checked here; write_cells and read_cell compare it with pages() before they
// ask for the address.
std::uint8_t* Video::page(std::uint8_t page) {
  return mem_.at(linear(text_segment, 0) + static_cast<std::uint32_t>(page) * page_bytes());
}

const std::uint8_t* Video::page(std::uint8_t page) const {
  return mem_.at(linear(text_segment, 0) + static_cast<std::uint32_t>(page) * page_bytes());
}

// The BIOS data area has room for eight cursors whatever the mode, so the limit is 8 rather than
// pages(). Page 3 has its column at offset 6 and its row at offset 7.
CursorPos Video::cursor(std::uint8_t page) const {
  if (page >= 8) return {};
  const std::uint32_t at = bda::cursor_pos + 2u * page;
  return {mem_.byte(at), mem_.byte(at + 1)};
}

void Video::set_cursor(std::uint8_t page, CursorPos pos) {
  if (page >= 8) return;
  const std::uint32_t at = bda::cursor_pos + 2u * page;
  mem_.set_byte(at, pos.column);
  mem_.set_byte(at + 1, pos.row);
}

CursorShape Video::cursor_shape() const {
  return {mem_.byte(bda::cursor_start), mem_.byte(bda::cursor_end)};
}

void Video::set_cursor_shape(CursorShape shape) {
  mem_.set_byte(bda::cursor_start, shape.start);
  mem_.set_byte(bda::cursor_end, shape.end);
}

void Video::scroll_up(std::uint8_t lines, std::uint8_t fill, int top, int left, int bottom,
                      int right) {
  scroll(true, lines, fill, top, left, bottom, right);
}

void Video::scroll_down(std::uint8_t lines, std::uint8_t fill, int top, int left, int bottom,
                        int right) {
  scroll(false, lines, fill, top, left, bottom, right);
}

// Bottom and right are clipped to the screen, while top and left are used as given and must not be
// negative. A window left empty after clipping changes nothing.
void Video::scroll(bool up, std::uint8_t lines, std::uint8_t fill, int top, int left, int bottom,
                   int right) {
  if (!text_mode()) return;
  const int cols = columns();
  bottom = std::min(bottom, rows() - 1);
  right = std::min(right, cols - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // n is the number of rows to blank. When it equals the height, nothing is left to move and the
  // whole window is blanked.
  const int n = (lines == 0 || lines >= height) ? height : lines;
  const std::size_t row_bytes = static_cast<std::size_t>(right - left + 1) * 2;
  std::uint8_t* base = page(active_page());
  auto row_at = [&](int row) { return base + (row * cols + left) * 2; };

  const bool full_width = left == 0 && right == cols - 1;
  // This has to run before the move overwrites the rows. A clear with 0 lines reports nothing, but
  // a scroll by the full height or more reports every row of the window.
  if (up && on_scroll_off && lines != 0 && top == 0 && full_width)
    for (int row = top; row < top + n; ++row) on_scroll_off({row_at(row), row_bytes});
  if (full_width) {
    // Full-width rows lie end to end: one move.
    const std::size_t moved = static_cast<std::size_t>(height - n) * row_bytes;
    // Source and target overlap, hence memmove. Scrolling 80 × 25 by one row moves 24 × 160 = 3840
    // bytes.
    if (up)
      std::memmove(row_at(top), row_at(top + n), moved);
    else
      std::memmove(row_at(top + n), row_at(top), moved);
  } else if (up) {
    // Rows are copied from the top down here and from the bottom up below, so that a row is read
    // before it is overwritten.
    for (int row = top; row + n <= bottom; ++row)
      std::memmove(row_at(row), row_at(row + n), row_bytes);
  } else {
    for (int row = bottom; row - n >= top; --row)
      std::memmove(row_at(row), row_at(row - n), row_bytes);
  }
  // The rows brought in, sixteen cells (little-endian words) a copy.
  static_assert(std::endian::native == std::endian::little);
  // The multiplication repeats one cell four times: fill 07h gives 0720h, then 0720072007200720h.
  // A cell fits in 16 bits, so nothing carries into its neighbour.
  const std::uint64_t four_blanks = 0x0001000100010001ULL * (fill << 8 | blank);
  const std::uint64_t sixteen_blanks[4] = {four_blanks, four_blanks, four_blanks, four_blanks};
  const int first_blank = up ? bottom - n + 1 : top;
  for (int row = first_blank; row < first_blank + n; ++row) {
    std::uint8_t* cell = row_at(row);
    std::size_t i = 0;
    // An 80-column row of 160 bytes takes five whole copies; a 10-column one, 20 bytes, is left to
    // the loop for single cells.
    for (; i + sizeof sixteen_blanks <= row_bytes; i += sizeof sixteen_blanks)
      std::memcpy(cell + i, sixteen_blanks, sizeof sixteen_blanks);
    for (; i < row_bytes; i += 2) std::memcpy(cell + i, sixteen_blanks, 2);
  }
}

// The run goes on from the end of one row to the start of the next and stops at the end of the
// page without scrolling. A cursor below the screen writes nothing.
void Video::write_cells(std::uint8_t page_number, std::uint8_t ch, std::uint8_t attr,
                        std::uint16_t count) {
  if (!text_mode() || page_number >= pages()) return;
  const CursorPos c = cursor(page_number);
  const int cells = columns() * rows();
  std::uint8_t* base = page(page_number);
  for (int i = c.row * columns() + c.column; count > 0 && i < cells; ++i, --count) {
    base[i * 2] = ch;
    base[i * 2 + 1] = attr;
  }
}

// The attribute is in the high byte, the character in the low: 'A' in 07h gives 0741h. Graphics
// mode or a page out of range gives 0.
std::uint16_t Video::read_cell(std::uint8_t page_number) const {
  if (!text_mode() || page_number >= pages()) return 0;
  const CursorPos c = cursor(page_number);
  const std::uint8_t* cell = page(page_number) + (c.row * columns() + c.column) * 2;
  return static_cast<std::uint16_t>(cell[1] << 8 | cell[0]);
}

void Video::teletype(std::uint8_t ch) {
  if (!text_mode()) return;
  const std::uint8_t p = active_page();
  CursorPos c = cursor(p);
  switch (ch) {
    case 0x07:  // BEL
      break;
    case 0x08:  // BS
      // Backspace moves without erasing and stops at column 0 instead of going back a row.
      if (c.column > 0) --c.column;
      set_cursor(p, c);
      break;
    case 0x0D:
      c.column = 0;
      set_cursor(p, c);
      break;
    case 0x0A:
      teletype_new_line(c);
      set_cursor(p, c);
      break;
    default:
      teletype_glyph(ch);
  }
}

// One byte is stored, so the attribute beside it stays. After column 79 the count reaches 80, and
// the cursor goes to column 0 of a new line at once, not when the next character arrives.
void Video::teletype_glyph(std::uint8_t ch) {
  if (!text_mode()) return;
  const std::uint8_t p = active_page();
  CursorPos c = cursor(p);
  page(p)[(c.row * columns() + c.column) * 2] = ch;
  if (++c.column >= columns()) {
    c.column = 0;
    teletype_new_line(c);
  }
  set_cursor(p, c);
}

// Changes the caller's copy of the cursor, which the caller then stores. The column is left alone,
// so a bare line feed keeps it.
void Video::teletype_new_line(CursorPos& c) {
  const std::uint8_t p = active_page();
  if (c.row < rows() - 1) {
    ++c.row;
    return;
  }
  // read_cell takes its place from the stored cursor, so the copy must be stored first. The new
  // row then gets the attribute found at that column of the bottom row before scrolling.
  set_cursor(p, c);
  const std::uint8_t fill = static_cast<std::uint8_t>(read_cell(p) >> 8);
  scroll_up(1, fill, 0, 0, rows() - 1, columns() - 1);
}

// The results go back in the same registers. A function not listed leaves them as they were.
void Video::int10(Regs& r) {
  switch (r.ah) {
    case 0x00:
      // Bit 7 is dropped, so 83h selects mode 3 and blanks the screen just as 03h does.
      set_mode(r.al & 0x7F);
      break;
    case 0x01:
      set_cursor_shape({r.ch, r.cl});
      break;
    case 0x02:
      set_cursor(r.bh, {r.dl, r.dh});
      break;
    case 0x03: {
      const CursorPos c = cursor(r.bh);
      const CursorShape s = cursor_shape();
      r.dl = c.column;
      r.dh = c.row;
      r.ch = s.start;
      r.cl = s.end;
      break;
    }
    case 0x05:
      select_page(r.al);
      break;
    case 0x06:
      // CH and CL hold the top row and left column, DH and DL the bottom row and right column, BH
      // the attribute of the blanks.
      scroll_up(r.al, r.bh, r.ch, r.cl, r.dh, r.dl);
      break;
    case 0x07:
      scroll_down(r.al, r.bh, r.ch, r.cl, r.dh, r.dl);
      break;
    case 0x08:
      r.set_ax(read_cell(r.bh));
      break;
    case 0x09:
      write_cells(r.bh, r.al, r.bl, r.cx());
      break;
    case 0x0E:
      teletype(r.al);
      break;
    case 0x0F:
      r.al = mode();
      r.ah = static_cast<std::uint8_t>(columns());
      r.bh = active_page();
      break;
    default:
      break;
  }
}

}  // namespace pc
