// Draws an ANSI file with the viewer's own renderer on the headless PC and takes the screen.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "ansishot/picture.h"

namespace ansishot {

struct ShotOptions {
  int rows = 25;      // 25, or 50 for the 80 × 50 mode
  bool mono = false;  // the viewer's monochrome option: colour sequences have no effect
  bool full = false;  // keep the rows the renderer scrolled off the top, above the screen
  // Only the first art_bytes bytes of the file are drawn (the rest is, say, a SAUCE record).
  std::uint64_t art_bytes = std::numeric_limits<std::uint64_t>::max();
};

// Receives the picture a text row at a time, top to bottom: with `full`, each row as it
// scrolls off the screen, then the final screen.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void begin(int char_height) = 0;
  virtual void row(const std::uint8_t* cells) = 0;  // row_bytes bytes
};

// The final screen (with `full`, preceded by every row scrolled off it), drawn as the viewer
// draws at delay 0 with the paging pause off and no key pressed. Only regular files are read
// (a FIFO or a device is refused, never waited on). Returns false and says why in `error`
// when the file cannot be read.
bool shoot(const std::string& path, const ShotOptions& options, RowSink& sink, std::string& error);
bool shoot(const std::string& path, const ShotOptions& options, Picture& picture,
           std::string& error);

}  // namespace ansishot
