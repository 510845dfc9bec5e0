// A rendered picture: rows of 80 text cells, two bytes a cell (character, then attribute).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ansishot {

inline constexpr int columns = 80;
inline constexpr std::size_t row_bytes = columns * 2;

struct Picture {
  int char_height = 16;  // 16 for the 80 × 25 mode's font, 8 for 80 × 50
  std::vector<std::uint8_t> cells;

  int rows() const { return static_cast<int>(cells.size() / row_bytes); }
  const std::uint8_t* row(int r) const { return cells.data() + r * row_bytes; }
};

}  // namespace ansishot
