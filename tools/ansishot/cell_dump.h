// The cell dump: one line a row, each cell four lower-case hex digits (character, attribute).
#pragma once

#include <cstdio>
#include <string>

#include "picture.h"

namespace ansishot {

std::string cell_dump(const Picture& picture);
// False when the stream could not be written.
bool write_cell_dump(const Picture& picture, std::FILE* out);
// One row of the dump (row_bytes bytes of cells).
bool write_cell_dump_row(const std::uint8_t* row, std::FILE* out);

}  // namespace ansishot
