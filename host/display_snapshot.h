// What a picture on screen was made from, so that a host draws again only when the display
// changed.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/video.h"

namespace host {

class DisplaySnapshot {
 public:
  // Whether `video` at blink phase `phase` (see vga::blink_phase) would look different from
  // what was taken last: the mode, the phase, the framebuffer, or the text page, its cells,
  // cursor and cursor shape.
  bool differs(const pc::Video& video, std::uint64_t phase) const;
  // Takes what `video` shows now, at blink phase `phase`.
  void take(const pc::Video& video, std::uint64_t phase);

  std::uint64_t phase() const { return phase_; }
  // The text cells taken (empty in graphics mode), and whether any of them blinks.
  const std::vector<std::uint8_t>& cells() const { return cells_; }
  bool blinking_cells() const { return blinking_cells_; }

 private:
  std::uint8_t mode_ = 0xFF;
  std::uint8_t page_ = 0;
  std::uint16_t cursor_ = 0;
  std::uint16_t shape_ = 0;
  std::uint64_t framebuffer_ = ~0ull;
  std::uint64_t phase_ = 0;
  std::vector<std::uint8_t> cells_;
  bool blinking_cells_ = false;
};

}  // namespace host
