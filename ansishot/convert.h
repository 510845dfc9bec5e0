// One art file to a PNG (and/or a cell dump): the options a run was given, the file's SAUCE
// record where it is honoured, the renderer and the PNG writer together.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "ansishot/png_writer.h"
#include "ansishot/sauce.h"
#include "ansishot/shot.h"

namespace ansishot {

struct ConvertOptions {
  ShotOptions shot;
  PngOptions png;
  bool sauce = false;  // honour the SAUCE record
  // What the command line said outright; it wins over the record.
  std::optional<bool> ice, nine_dot, aspect;
};

// The options for one file: the record's flags where the command line said nothing, and the
// art cut before the record. `scan` is the file's record (with `options.sauce`).
ConvertOptions options_for(const ConvertOptions& options, const SauceScan* scan);

// Draws `path` and writes the PNG `png_name` in the folder `png_dir_fd` (png_name empty: no
// PNG) and the cell dump to `cells` (null: none). `name` is how messages call the file.
bool convert(const std::string& path, const std::string& name, const ConvertOptions& options,
             int png_dir_fd, const std::string& png_name, std::FILE* cells, std::string& error);

}  // namespace ansishot
