// Draws an ANSI file with the viewer's own renderer on the headless PC and takes the screen.
#pragma once

#include <string>

#include "picture.h"

namespace ansishot {

struct ShotOptions {
  int rows = 25;      // 25, or 50 for the 80 × 50 mode
  bool mono = false;  // the viewer's monochrome option: colour sequences have no effect
  bool full = false;  // keep the rows the renderer scrolled off the top, above the screen
};

// The final screen (with `full`, preceded by every row scrolled off it), drawn as the viewer
// draws at delay 0 with the paging pause off and no key pressed. Returns false and says why
// in `error` when the file cannot be read.
bool shoot(const std::string& path, const ShotOptions& options, Picture& picture,
           std::string& error);

}  // namespace ansishot
