// The VGA's picture: what the monitor shows of the PC's visible display, pixel for pixel, at a
// given frame of the VGA's 70 Hz refresh. One rasterizer for every host and tool.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "pc/video.h"

namespace pc::vga {

struct RasterOptions {
  bool nine_dot = false;  // 9-dot character cells, 720 pixels wide (the VGA's own text mode)
  bool ice = false;       // attribute bit 7 selects the bright background; nothing blinks
};

// A picture as colour numbers 0..15 (index into pc::vga_palette), one byte a pixel, row-major.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The VGA counts frames at 70 Hz; the blink (32-frame cycle) and cursor (16-frame) phases come
// from this counter.
inline constexpr int frames_per_second = 70;
// The time between two frames: no display shows more than the VGA drew.
inline constexpr std::chrono::nanoseconds frame_interval =
    std::chrono::nanoseconds(std::chrono::seconds(1)) / frames_per_second;

// The visible display of `video` (mode 3, 64 or 12h; active page; hardware cursor position and
// shape from the BIOS data area) as it looks at VGA frame `vga_frame`. Resizes `out` as needed.
void rasterize(const pc::Video& video, const RasterOptions& options, std::uint64_t vga_frame,
               Frame& out);

// The size at which a width × height frame shows: unchanged (square pixels), or stretched to a
// 4:3 screen (640 × 400 -> 640 × 480, 720 × 400 -> 720 × 540, 640 × 480 unchanged).
struct Size {
  int width;
  int height;
};
Size display_size(int width, int height, bool stretch_4_3);

// Pieces of the above for callers that draw text rows of their own (a tool streaming a picture
// taller than the screen).

// Pixels a character cell is wide.
constexpr int cell_width(const RasterOptions& options) {
  return options.nine_dot ? 9 : 8;
}
// The VGA's frame counter on a host's clock (time since the machine started): the frame
// showing at `t`, and the moment frame `n` begins.
std::uint64_t frame_at(std::chrono::nanoseconds t);
std::chrono::nanoseconds frame_start(std::uint64_t n);

// The picture changes by itself, through blink or the cursor, only every 8 frames. The phase at
// `t`: 0 while nothing on the display can blink (graphics mode, or no blinking cell — or iCE
// colours — and no cursor on screen), else a count that changes at each such step; and when
// the next step comes.
std::uint64_t blink_phase(const pc::Video& video, bool blinking_cells, bool ice,
                          std::chrono::nanoseconds t);
std::chrono::nanoseconds next_blink_step(std::chrono::nanoseconds t);
// Whether any of the `bytes` bytes of text cells at `cells` has its blink bit set.
bool has_blinking_cells(const std::uint8_t* cells, std::size_t bytes);

// Whether blinking characters show at `vga_frame` (16 frames shown, then 16 hidden).
constexpr bool blink_shown(std::uint64_t vga_frame) {
  return vga_frame % 32 < 16;
}
// Whether the cursor shows at `vga_frame` (8 frames shown, then 8 hidden).
constexpr bool cursor_shown(std::uint64_t vga_frame) {
  return vga_frame % 16 < 8;
}

// The `char_height` pixel rows of one text row of `columns` cells (character, attribute pairs),
// written from `out` on with `stride` bytes from one pixel row to the next. `blink_shown` is
// the blink phase (ignored with iCE colours).
void rasterize_text_row(const std::uint8_t* cells, int columns, int char_height,
                        const RasterOptions& options, bool blink_shown, std::uint8_t* out,
                        std::size_t stride);

// The same in 8-dot cells (`options.nine_dot` must be false) packed two pixels a byte, the
// left one in the high half, as 4-bit pictures are stored: `stride` bytes a pixel row.
void rasterize_text_row_4bit(const std::uint8_t* cells, int columns, int char_height,
                             const RasterOptions& options, bool blink_shown, std::uint8_t* out,
                             std::size_t stride);

// The scan lines the cursor covers in a cell `char_height` lines high, first and last; empty
// (first > last) when the shape hides the cursor. A shape set in the scan lines of an 8-line
// cell is scaled to taller cells, as the VGA BIOS's cursor emulation does.
struct CursorLines {
  int first;
  int last;
  bool empty() const { return first > last; }
};
CursorLines cursor_lines(pc::CursorShape shape, int char_height);

}  // namespace pc::vga
