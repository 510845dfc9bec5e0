/*
 * Turns cell bytes into hex text through one shared formatter, so a picture dumped whole and rows
 * written singly come out alike.
 */
#include "ansishot/cell_dump.h"

namespace ansishot {

namespace {

void append_row(std::string& out, const std::uint8_t* row) {
  static constexpr char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < row_bytes; ++i) {
    out += hex[row[i] >> 4];
    out += hex[row[i] & 0x0F];
  }
  out += '\n';
}

}  // namespace

std::string cell_dump(const Picture& picture) {
  std::string out;
  out.reserve(static_cast<std::size_t>(picture.rows()) * (row_bytes * 2 + 1));
  for (int r = 0; r < picture.rows(); ++r) append_row(out, picture.row(r));
  return out;
}

bool write_cell_dump_row(const std::uint8_t* row, std::FILE* out) {
  std::string line;
  line.reserve(row_bytes * 2 + 1);
  append_row(line, row);
  // True means stdio took the whole line, which may still sit in its buffer.
  return std::fwrite(line.data(), 1, line.size(), out) == line.size();
}

}  // namespace ansishot
