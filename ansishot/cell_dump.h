// The cell dump: one line a row, each cell four lower-case hex digits (character, attribute).
#pragma once

#include <cstdio>
#include <string>

#include "ansishot/picture.h"

namespace ansishot {

std::string cell_dump(const Picture& picture);
// One row of the dump (row_bytes bytes of cells).
bool write_cell_dump_row(const std::uint8_t* row, std::FILE* out);

}  // namespace ansishot
