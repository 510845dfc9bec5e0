#include "host/terminal/terminal_presenter.h"

#include <algorithm>

#include "pc/cp437.h"

namespace host {

namespace {

constexpr std::uint8_t blink_bit = 0x80;

// Bytes that a terminal takes in with one read: 1 KiB is well under a pseudo-terminal's.
constexpr std::size_t small_frame = 1024;

bool blank(std::uint8_t ch) {
  return ch == 0x00 || ch == 0x20 || ch == 0xFF;
}

// How a cell looks: a blank (space, NUL, FFh) shows its background only.
std::uint16_t seen(std::uint16_t look) {
  const int ch = look >> 8;
  return ch == 0x20 || ch == 0xFF ? static_cast<std::uint16_t>(0x2000 | (look & 0x70)) : look;
}

// Right for 0 to 999, which covers the 80 columns and 50 rows of a text page.
int digits(int n) {
  return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

void append_number(int n, std::string& out) {
  char text[12];
  int len = 0;
  do {
    text[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += text[--len];
}

// CUP: the shortest form that puts the cursor on 0-based (row, column).
std::size_t cup_cost(int row, int column) {
  if (row == 0 && column == 0) return 3;  // ESC [ H
  if (column == 0) return 3 + static_cast<std::size_t>(digits(row + 1));
  return 4 + static_cast<std::size_t>(digits(row + 1) + digits(column + 1));
}

void cup(int row, int column, std::string& out) {
  out += "\x1B[";
  if (row != 0 || column != 0) append_number(row + 1, out);
  if (column != 0) {
    out += ';';
    append_number(column + 1, out);
  }
  out += 'H';
}

// CUF: `n` columns to the right.
std::size_t cuf_cost(int n) {
  return n == 1 ? 3 : 3 + static_cast<std::size_t>(digits(n));
}

void cuf(int n, std::string& out) {
  out += "\x1B[";
  if (n != 1) append_number(n, out);
  out += 'C';
}

}  // namespace

Presenter::Presenter(const TerminalCaps& caps, int terminal_columns, Charset charset)
    : colors_(caps.colors),
      glyphs_(glyphs_for(charset)),
      synchronized_(caps.synchronized_update),
      cursor_shape_(caps.cursor_shape),
      terminal_columns_(terminal_columns) {}

void Presenter::set_terminal_columns(int columns) {
  if (columns != terminal_columns_) {
    terminal_columns_ = columns;
    invalidate();
  }
}

void Presenter::set_terminal_size(int columns, int rows) {
  set_terminal_columns(columns);
  if (rows != terminal_rows_) {
    terminal_rows_ = rows;
    invalidate();
  }
}

void Presenter::paint_margin(int rows, std::string& out) {
  const bool right = terminal_columns_ > text_columns;
  const bool below = terminal_rows_ > rows;
  if (!right && !below) return;
  colors_.select(0, 0, pen_, out);
  if (right) {
    for (int r = 0; r < rows && r < terminal_rows_; ++r) {
      cup(r, text_columns, out);
      out.append(static_cast<std::size_t>(terminal_columns_ - text_columns), ' ');
    }
  }
  for (int r = rows; r < terminal_rows_; ++r) {
    cup(r, 0, out);
    out.append(static_cast<std::size_t>(terminal_columns_), ' ');
  }
  row_ = column_ = -1;  // the last column may have left a wrap pending
  wrap_pending_ = false;
}

void Presenter::move_to(int row, int column, std::string& out) {
  if (wrap_pending_) {
    // The next glyph lands on the next row's first cell by itself.
    if (row == row_ + 1 && column == 0) return;
  } else if (row == row_ && column == column_) {
    return;
  }

  // The ways there, by their byte counts.
  enum class Way { absolute, forward, reprint, carriage_return, new_line };
  Way way = Way::absolute;
  // Another way must be strictly shorter than the best so far, so CUP wins ties. Row 4, column 9
  // costs 7 bytes: ESC [ 5 ; 1 0 H.
  std::size_t best = cup_cost(row, column);
  // A pending wrap leaves column_ on the cell just written, not after it, and a glyph printed now
  // would land on the next row, so neither forward nor reprint may be used.
  const bool known = row_ >= 0 && column_ >= 0 && !wrap_pending_;
  if (known && row == row_ && column > column_) {
    const int gap = column - column_;
    if (cuf_cost(gap) < best) {
      best = cuf_cost(gap);
      way = Way::forward;
    }
    // Painting the cells between again costs their glyphs, if they have the pen's colours.
    std::size_t cost = 0;
    const int pen_attr = pen_.bg << 4 | pen_.fg;
    // Two ASCII cells in the pen's colours cost 2 bytes against 4 for CUF. An unknown cell or one
    // in other colours sets cost to best, which rules this way out.
    for (int c = column_; c < column && cost < best; ++c) {
      const Look look = shown_[static_cast<std::size_t>(row * text_columns + c)];
      if (look == unknown || pen_.fg < 0 || pen_.bg < 0 || (look & 0x7F) != pen_attr) {
        cost = best;
        break;
      }
      cost += static_cast<std::size_t>(glyphs_[look >> 8].size);
    }
    if (cost < best) {
      best = cost;
      way = Way::reprint;
    }
  }
  if (row_ >= 0 && row == row_ && column == 0 && 1 < best) {
    best = 1;
    way = Way::carriage_return;
  }
  // Without the row_ test an unknown row, -1, would make row 0 look like the next one. From row 10
  // to row 11, column 0, this costs 2 bytes where CUP takes 5.
  if (row_ >= 0 && row == row_ + 1 && 2 + (column > 0 ? cuf_cost(column) : 0) < best) {
    best = 2 + (column > 0 ? cuf_cost(column) : 0);
    way = Way::new_line;
  }

  switch (way) {
    case Way::absolute:
      cup(row, column, out);
      break;
    case Way::forward:
      cuf(column - column_, out);
      break;
    case Way::reprint:
      for (int c = column_; c < column; ++c) {
        const Glyph& g = glyphs_[shown_[static_cast<std::size_t>(row * text_columns + c)] >> 8];
        out.append(g.bytes, static_cast<std::size_t>(g.size));
      }
      break;
    case Way::carriage_return:
      out += '\r';
      break;
    case Way::new_line:
      out += "\r\n";
      if (column > 0) cuf(column, out);
      break;
  }
  row_ = row;
  column_ = column;
  wrap_pending_ = false;
}

void Presenter::put(Look look, std::string& out) {
  colors_.select(look & 0x0F, look >> 4 & 0x07, pen_, out);
  const Glyph& g = glyphs_[look >> 8];
  out.append(g.bytes, static_cast<std::size_t>(g.size));
  if (wrap_pending_) {  // the glyph wrapped onto the next row
    wrap_pending_ = false;
    ++row_;
    column_ = 0;
  }
  // On an 80-column terminal the glyph at column 79 leaves the cursor there with the wrap pending;
  // on a wider one the cursor moves on to column 80.
  if (column_ + 1 >= terminal_columns_) {
    wrap_pending_ = true;
  } else {
    ++column_;
  }
}

void Presenter::frame(const std::uint8_t* cells, int rows, bool blink_visible,
                      const TerminalCursor& cursor, std::string& out) {
  const std::size_t start = out.size();

  if (!valid_ || rows != rows_) {
    out += "\x1B[0m\x1B[2J";
    pen_.forget();
    row_ = column_ = -1;
    wrap_pending_ = false;
    shown_.fill(unknown);
    cursor_visible_ = cursor_block_ = -1;
    rows_ = rows;
    valid_ = true;
    paint_margin(rows, out);
  }

  blinking_ = false;
  const int count = rows * text_columns;
  // The cursor takes its colour from its cell, blank or not: that one must be exact.
  const int cursor_cell = cursor.visible ? cursor.row * text_columns + cursor.column : -1;
  for (int i = 0; i < count; ++i) {
    std::uint8_t ch = cells[2 * i];
    const std::uint8_t attr = cells[2 * i + 1];
    if (attr & blink_bit) {
      if (!blank(ch)) blinking_ = true;
      if (!blink_visible) ch = 0x20;
    }
    if (ch == 0x00) ch = 0x20;
    const Look look = static_cast<Look>(ch << 8 | (attr & 0x7F));
    const Look was = shown_[static_cast<std::size_t>(i)];
    if (look == was || (was != unknown && i != cursor_cell && seen(look) == seen(was))) continue;
    if (i % text_columns >= terminal_columns_) continue;  // right of a narrow terminal
    move_to(i / text_columns, i % text_columns, out);
    put(look, out);
    shown_[static_cast<std::size_t>(i)] = look;
  }

  if (cursor.visible) {
    const bool there = row_ == cursor.row && column_ == cursor.column;
    if (!there) move_to(cursor.row, cursor.column, out);
    const int block = cursor.block ? 1 : 0;
    if (cursor_shape_ && cursor_block_ != block) {
      out += cursor.block ? "\x1B[1 q" : "\x1B[3 q";  // blinking, as the VGA cursor
      cursor_block_ = block;
    }
    if (cursor_visible_ != 1) {
      out += "\x1B[?25h";
      cursor_visible_ = 1;
    }
  } else if (cursor_visible_ != 0) {
    out += "\x1B[?25l";
    cursor_visible_ = 0;
  }

  // A small frame reaches the terminal in one piece anyway; a large one is held back by the
  // terminal until it is whole, so that no half-drawn screen shows.
  if (synchronized_ && out.size() - start > small_frame) {
    out.insert(start, "\x1B[?2026h");
    out += "\x1B[?2026l";
  }
}

}  // namespace host
