/*
 * Remembers what the last picture was drawn from and tells whether the display has changed since.
 * take() stores the state and differs() holds the live display against it; both build their words
 * with the same helpers, so that equal displays compare equal.
 */
#include "host/display_snapshot.h"

#include <cstring>

#include "pc/vga_raster.h"

namespace host {

namespace {

// Row in the high byte, column in the low: row 2, column 5 gives 0x0205.
std::uint16_t cursor_word(const pc::Video& v, std::uint8_t page) {
  const pc::CursorPos pos = v.cursor(page);
  return static_cast<std::uint16_t>(pos.row << 8 | pos.column);
}

std::uint16_t shape_word(const pc::Video& v) {
  const pc::CursorShape shape = v.cursor_shape();
  return static_cast<std::uint16_t>(shape.start << 8 | shape.end);
}

std::size_t page_bytes_shown(const pc::Video& v) {
  return static_cast<std::size_t>(v.rows() * v.columns() * 2);
}

}  // namespace

bool DisplaySnapshot::differs(const pc::Video& v, std::uint64_t phase) const {
  if (v.mode() != mode_ || phase != phase_) return true;
  if (!v.text_mode()) return v.framebuffer_generation() != framebuffer_;
  const std::uint8_t page = v.active_page();
  if (page != page_ || cursor_word(v, page) != cursor_ || shape_word(v) != shape_) return true;
  const std::size_t bytes = page_bytes_shown(v);
  // The sizes are compared first, so that memcmp stays within the cells kept when the number of
  // rows has changed.
  return cells_.size() != bytes || std::memcmp(cells_.data(), v.page(page), bytes) != 0;
}

void DisplaySnapshot::take(const pc::Video& v, std::uint64_t phase) {
  mode_ = v.mode();
  phase_ = phase;
  framebuffer_ = v.framebuffer_generation();
  if (!v.text_mode()) {
    // Cells of an earlier text page must not go on counting as blinking.
    cells_.clear();
    blinking_cells_ = false;
    return;
  }
  page_ = v.active_page();
  cursor_ = cursor_word(v, page_);
  shape_ = shape_word(v);
  const std::size_t bytes = page_bytes_shown(v);
  cells_.assign(v.page(page_), v.page(page_) + bytes);
  blinking_cells_ = pc::vga::has_blinking_cells(cells_.data(), bytes);
}

}  // namespace host
