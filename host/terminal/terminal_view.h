// The part of a text screen that a terminal with fewer rows or columns shows: the rows that
// matter kept in sight, the bottom row (where the programs keep their bars) always, a mark
// where rows are out of view, and the cursor's column in sight.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

class ScreenView {
 public:
  // The glyphs and attribute of the marks in the last column: rows above out of view (on the
  // view's first row), rows below (on the last row that scrolls).
  static constexpr std::uint8_t mark_above = 0x1E;  // ▲
  static constexpr std::uint8_t mark_below = 0x1F;  // ▼
  static constexpr std::uint8_t mark_attribute = 0x70;

  // Chooses what `terminal_rows` rows show of `cells` (`rows` × 80 cells of character and
  // attribute), given the cursor's row (none when it is hidden). With room for every row the
  // view is the screen. Otherwise the bottom row is pinned to the last terminal row, and the
  // rows above it scroll so as to keep in sight the cursor's row and the rows written since the
  // last update (all of them when they fit; else the cursor's row, or the lowest written);
  // the view moves no further than that.
  // In fewer than 80 columns the view shows `terminal_columns` of them, moved so as to keep
  // the cursor's column in sight.
  struct Cursor {
    int row = 0;
    int column = 0;
  };
  void update(const std::uint8_t* cells, int rows, int terminal_rows, int terminal_columns,
              std::optional<Cursor> cursor);

  // Whether the view shows the screen as it is.
  bool whole() const { return whole_; }
  // The view's rows × 80 cells, marks included, the first columns() of each row in view
  // (valid when not whole()).
  const std::uint8_t* cells() const { return view_.data(); }
  int rows() const { return view_rows_; }
  int columns() const { return view_columns_; }
  // The terminal row that shows screen row `row`, or -1.
  int terminal_row(int row) const;
  // The terminal column that shows screen column `column`, or -1.
  int terminal_column(int column) const;
  // The first screen row of the part that scrolls.
  int offset() const { return offset_; }
  // Forgets what was written (a new screen: nothing is taken as written).
  void reset() { previous_.clear(); }

 private:
  bool whole_ = true;
  int rows_ = 0;       // of the screen
  int view_rows_ = 0;  // of the terminal
  int view_columns_ = 80;
  int column_offset_ = 0;  // the first screen column in view
  int scrolled_ = 0;       // rows of the view that scroll
  bool pinned_ = false;
  int offset_ = 0;
  std::vector<std::uint8_t> previous_;
  std::vector<std::uint8_t> view_;
};

}  // namespace host
