/*
 * Turns a screen of 80 two-byte cells a row into the smaller picture a terminal can hold, and maps
 * screen positions to terminal positions. update() compares the new cells with its own copy of the
 * last ones to learn which rows were written, then settles the column offset, the row offset and
 * the view buffer in that order. Both offsets persist between calls, so the view stays put until
 * something forces it to move. terminal_row() and terminal_column() read that state and so answer
 * for the latest update().
 */
#include "host/terminal/terminal_view.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

constexpr int screen_columns = 80;
constexpr std::size_t row_bytes = 2 * screen_columns;

}  // namespace

void ScreenView::update(const std::uint8_t* cells, int rows, int terminal_rows,
                        int terminal_columns, std::optional<Cursor> cursor_at) {
  const std::optional<int> cursor_row =
      cursor_at ? std::optional<int>(cursor_at->row) : std::nullopt;
  const std::size_t bytes = static_cast<std::size_t>(rows) * row_bytes;
  // The rows written since the last update.
  int first_written = -1, last_written = -1;
  // After reset() or a change of row count the sizes or counts differ, so no row counts as written
  // and only the cursor can move the view.
  if (previous_.size() == bytes && rows == rows_) {
    for (int r = 0; r < rows; ++r) {
      if (std::memcmp(previous_.data() + r * row_bytes, cells + r * row_bytes, row_bytes) == 0)
        continue;
      if (first_written < 0) first_written = r;
      last_written = r;
    }
  }
  if (rows != rows_) offset_ = 0;
  // Copied after the comparison and before the early returns, so the next call has a valid base
  // even if this one shows the whole screen.
  previous_.assign(cells, cells + bytes);
  rows_ = rows;
  view_rows_ = std::max(1, terminal_rows);
  view_columns_ = std::clamp(terminal_columns, 1, screen_columns);
  // The columns: the cursor's kept in sight, the view moving no further than that.
  if (view_columns_ == screen_columns) {
    column_offset_ = 0;
  } else if (cursor_at) {
    const int c = std::clamp(cursor_at->column, 0, screen_columns - 1);
    if (c < column_offset_) column_offset_ = c;
    // With 40 columns in view from 0 and the cursor at 50, the offset becomes 11 and columns 11 to
    // 50 show.
    if (c > column_offset_ + view_columns_ - 1) column_offset_ = c - view_columns_ + 1;
  }
  // A terminal that has grown wider lowers the limit: an offset of 40 drops to 20 when 60 columns
  // fit.
  column_offset_ = std::clamp(column_offset_, 0, screen_columns - view_columns_);
  whole_ = view_rows_ >= rows && view_columns_ == screen_columns;
  if (whole_) {
    offset_ = 0;
    return;
  }
  if (view_rows_ >= rows) {  // every row, moved sideways
    offset_ = 0;
    pinned_ = false;
    scrolled_ = rows;
    view_rows_ = rows;
    view_.assign(static_cast<std::size_t>(rows) * row_bytes, 0);
    for (int i = 0; i < rows; ++i)
      std::memcpy(view_.data() + i * row_bytes, cells + i * row_bytes + 2 * column_offset_,
                  2 * static_cast<std::size_t>(view_columns_));
    return;
  }

  // A single terminal row is not pinned, as nothing would be left to scroll.
  pinned_ = view_rows_ >= 2;
  scrolled_ = pinned_ ? view_rows_ - 1 : view_rows_;
  const int scrolling_rows = pinned_ ? rows - 1 : rows;  // screen rows 0 .. this - 1 scroll
  // The largest offset: 25 screen rows on 10 terminal rows give 24 - 9 = 15. It is above zero
  // here, since the view has fewer rows than the screen.
  const int most = scrolling_rows - scrolled_;
  auto show = [&](int from, int to) {  // brings screen rows from..to into view, if they fit
    if (from < offset_) offset_ = from;
    if (to > offset_ + scrolled_ - 1) offset_ = to - scrolled_ + 1;
  };
  auto scrolls = [&](int r) { return r >= 0 && r < scrolling_rows; };

  // What to keep in sight, of the rows that scroll (the pinned one is always in sight).
  const int cursor = cursor_row && scrolls(*cursor_row) ? *cursor_row : -1;
  const bool bottom_written = pinned_ && last_written == rows - 1;
  if (last_written >= scrolling_rows) last_written = scrolling_rows - 1;
  const bool written = first_written >= 0 && first_written < scrolling_rows;
  int from = cursor, to = cursor;
  if (written) {
    from = from < 0 ? first_written : std::min(from, first_written);
    to = std::max(to, last_written);
  }
  if (from >= 0) {
    if (to - from + 1 <= scrolled_) {
      show(from, to);
    } else if (cursor >= 0) {
      show(cursor, cursor);
    } else if (bottom_written) {
      offset_ = most;  // written down to the bottom (a scroll): the rows above the bottom row
    } else {
      show(last_written, last_written);
    }
  } else if (bottom_written && first_written < scrolling_rows && first_written >= 0) {
    offset_ = most;
  }
  offset_ = std::clamp(offset_, 0, most);

  view_.assign(static_cast<std::size_t>(view_rows_) * row_bytes, 0);
  const std::size_t shown = 2 * static_cast<std::size_t>(view_columns_);
  for (int i = 0; i < scrolled_; ++i)
    std::memcpy(view_.data() + i * row_bytes,
                cells + (offset_ + i) * row_bytes + 2 * column_offset_, shown);
  if (pinned_)
    std::memcpy(view_.data() + scrolled_ * row_bytes,
                cells + (rows - 1) * row_bytes + 2 * column_offset_, shown);
  auto mark = [&](int view_row, std::uint8_t glyph) {
    // The mark replaces the last visible cell in the view's copy only; the caller's cells stay
    // intact.
    std::uint8_t* cell = view_.data() + view_row * row_bytes + 2 * (view_columns_ - 1);
    cell[0] = glyph;
    cell[1] = mark_attribute;
  };
  if (offset_ > 0) mark(0, mark_above);
  if (offset_ < most) mark(scrolled_ - 1, mark_below);
}

int ScreenView::terminal_column(int column) const {
  const int c = column - column_offset_;
  return c >= 0 && c < view_columns_ ? c : -1;
}

int ScreenView::terminal_row(int row) const {
  if (whole_) return row >= 0 && row < rows_ ? row : -1;
  // The pinned row sits just below the scrolling ones, which take view rows 0 to scrolled_ - 1.
  if (pinned_ && row == rows_ - 1) return scrolled_;
  if (row >= offset_ && row < offset_ + scrolled_ && (!pinned_ || row < rows_ - 1))
    return row - offset_;
  return -1;
}

}  // namespace host
