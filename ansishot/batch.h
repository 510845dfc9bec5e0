// Many files at once: every art file named, found in folders or inside ZIP packs, to a PNG
// under one output folder, on worker processes (each with its own emulated PC), with a
// progress bar on a terminal.
#pragma once

#include <string>
#include <vector>

#include "ansishot/convert.h"

namespace ansishot {

struct BatchOptions {
  ConvertOptions convert;
  std::string out_dir;
  int jobs = 1;  // worker processes
};

// Converts everything `inputs` hold; failures are reported on standard error by name and the
// rest go on. Returns the exit status: 0 when every file was converted, 1 otherwise.
int run_batch(const std::vector<std::string>& inputs, const BatchOptions& options);

}  // namespace ansishot
