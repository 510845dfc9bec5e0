/*
 * Draws the emulated screen into a buffer of colour indexes and works out when blinking changes
 * it. rasterize() copies the framebuffer in graphics mode; in text mode it draws the cells row by
 * row and then the cursor over them. The row drawers turn each glyph row into a mask and pick
 * between two colours with one XOR and AND, at a byte or half a byte a pixel. The blink functions
 * divide time into frames and frames into steps, so that a caller can tell whether and when the
 * picture has to be drawn again.
 */
#include "pc/vga_raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "pc/vga_font.h"

namespace pc::vga {

namespace {

static_assert(std::endian::native == std::endian::little,
              "pixel masks are laid out low byte first");

// A glyph row's 8 bits spread to 8 bytes of FFh (lit) or 00h, leftmost pixel in the lowest
// byte, so that one 64-bit select draws a glyph row in two colours.
constexpr std::array<std::uint64_t, 256> make_pixel_masks() {
  // Row 81h lights the outer two pixels and gives FF000000000000FFh.
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits)
    for (int x = 0; x < 8; ++x)
      if (bits & (0x80 >> x)) masks[bits] |= std::uint64_t{0xFF} << (8 * x);
  return masks;
}
constexpr std::array<std::uint64_t, 256> pixel_masks = make_pixel_masks();

// The same for pixels packed two a byte, the left one in the high half: 4 bytes a glyph row.
constexpr std::array<std::uint32_t, 256> make_nibble_masks() {
  // Row 80h gives F0h and row 40h gives 0Fh, both in the first byte; the next two pixels go to the
  // second byte.
  std::array<std::uint32_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits)
    for (int x = 0; x < 8; ++x)
      if (bits & (0x80 >> x)) masks[bits] |= std::uint32_t{0xF} << (8 * (x / 2) + (x % 2 ? 0 : 4));
  return masks;
}
constexpr std::array<std::uint32_t, 256> nibble_masks = make_nibble_masks();

// The multiplication copies the byte into all eight places without a carry: 07h becomes
// 0707070707070707h.
constexpr std::uint64_t spread(std::uint8_t colour) {
  return colour * std::uint64_t{0x0101010101010101};
}

// The line-drawing characters carry their eighth column into the ninth of a 9-dot cell.
constexpr bool repeats_eighth_column(std::uint8_t ch) {
  return ch >= 0xC0 && ch <= 0xDF;
}

// A height other than 8 gets the 16-row font, so a caller may read at most 16 rows from it.
const std::uint8_t* glyph(int char_height, std::uint8_t ch) {
  return char_height == 8 ? font8x8[ch] : font8x16[ch];
}

template <bool nine_dot>
void draw_text_row(const std::uint8_t* cells, int columns, int char_height, bool ice,
                   bool blink_shown, std::uint8_t* out, std::size_t stride) {
  constexpr int width = nine_dot ? 9 : 8;
  for (int c = 0; c < columns; ++c, cells += 2, out += width) {
    const std::uint8_t ch = cells[0];
    const std::uint8_t attr = cells[1];
    const std::uint8_t fg = attr & 0x0F;
    // With `ice` the top attribute bit belongs to the background, else it means blinking.
    // Attribute 9Eh is colour 14 on 9 with `ice`, and blinking 14 on 1 without.
    const std::uint8_t bg = ice ? attr >> 4 : (attr >> 4) & 0x07;
    const bool hidden = !ice && (attr & 0x80) && !blink_shown;
    const std::uint64_t back = spread(bg);
    // XOR with `flip` turns the background into the foreground where the mask is set. A hidden
    // cell has a flip of 0, so its glyph vanishes into the background.
    const std::uint64_t flip = hidden ? 0 : spread(fg) ^ back;
    const std::uint8_t* rows = glyph(char_height, ch);
    std::uint8_t* line = out;
    for (int y = 0; y < char_height; ++y, line += stride) {
      const std::uint64_t pixels = back ^ (flip & pixel_masks[rows[y]]);
      // Copied with memcpy because cells 9 bytes wide do not start on 8-byte boundaries.
      std::memcpy(line, &pixels, 8);
      // The ninth column lies outside the 64-bit select, so it needs its own test for a hidden
      // cell. Bit 0 of the glyph row is the eighth pixel.
      if constexpr (nine_dot)
        line[8] = repeats_eighth_column(ch) && (rows[y] & 1) && !hidden ? fg : bg;
    }
  }
}

void draw_text_row_4bit(const std::uint8_t* cells, int columns, int char_height, bool ice,
                        bool blink_shown, std::uint8_t* out, std::size_t stride) {
  // Each cell's colours and glyph first, then the pixel rows one after another, so that the
  // writes run along memory.
  struct Cell {
    std::uint32_t back, flip;
    const std::uint8_t* rows;
  };
  std::array<Cell, 256> row_cells;
  // Columns past the 256 that the array holds are not drawn.
  columns = std::min(columns, static_cast<int>(row_cells.size()));
  for (int c = 0; c < columns; ++c) {
    const std::uint8_t attr = cells[2 * c + 1];
    const std::uint32_t fg = attr & 0x0F;
    const std::uint32_t bg = ice ? attr >> 4 : (attr >> 4) & 0x07;
    const bool hidden = !ice && (attr & 0x80) && !blink_shown;
    // Multiplying by 11111111h repeats a colour in all eight half bytes: 7 becomes 77777777h.
    row_cells[c] = {bg * 0x11111111u, hidden ? 0 : (fg ^ bg) * 0x11111111u,
                    glyph(char_height, cells[2 * c])};
  }
  for (int y = 0; y < char_height; ++y, out += stride) {
    std::uint8_t* line = out;
    for (int c = 0; c < columns; ++c, line += 4) {
      const Cell& cell = row_cells[c];
      const std::uint32_t pixels = cell.back ^ (cell.flip & nibble_masks[cell.rows[y]]);
      std::memcpy(line, &pixels, 4);
    }
  }
}

// Fills the cursor's lines with the foreground colour of the cell beneath. `out` must already have
// the size and cells of the text screen, as the lines are written straight into it.
void draw_cursor(const pc::Video& video, const RasterOptions& options, Frame& out) {
  const CursorPos pos = video.cursor(video.active_page());
  if (pos.column >= video.columns() || pos.row >= video.rows()) return;
  const int char_height = video.char_height();
  const CursorLines lines = cursor_lines(video.cursor_shape(), char_height);
  if (lines.empty()) return;
  const std::uint8_t* cell =
      video.page(video.active_page()) + 2 * (pos.row * video.columns() + pos.column);
  const std::uint8_t fg = cell[1] & 0x0F;
  const int width = cell_width(options);
  for (int y = lines.first; y <= lines.last; ++y) {
    std::uint8_t* line = out.pixels.data() +
                         static_cast<std::size_t>(pos.row * char_height + y) * out.width +
                         pos.column * width;
    std::memset(line, fg, width);
  }
}

}  // namespace

CursorLines cursor_lines(pc::CursorShape shape, int char_height) {
  // A first line after the last stands for no cursor at all.
  if (shape.hidden()) return {1, 0};
  int first = shape.start & 0x1F;
  int last = shape.end & 0x1F;
  if (char_height > 8 && first < 8 && last < 8) {
    // Cursor emulation: the shape was given for an 8-line cell; an underline (two adjacent
    // lines) stays two lines at the bottom, other shapes grow in proportion.
    const int scaled_last = (last + 1) * char_height / 8 - 1;
    first = last == first + 1 ? scaled_last - 1 : (first + 1) * char_height / 8 - 1;
    last = scaled_last;
  }
  if (first > last) return {1, 0};
  // Only the last line is clipped. A shape wholly below the cell, such as 20..25 in 16 lines,
  // becomes 20..15 and so is empty too.
  return {first, std::min(last, char_height - 1)};
}

void rasterize_text_row(const std::uint8_t* cells, int columns, int char_height,
                        const RasterOptions& options, bool blink_shown, std::uint8_t* out,
                        std::size_t stride) {
  // The width is chosen once a row, which keeps the test out of the pixel loops.
  if (options.nine_dot)
    draw_text_row<true>(cells, columns, char_height, options.ice, blink_shown, out, stride);
  else
    draw_text_row<false>(cells, columns, char_height, options.ice, blink_shown, out, stride);
}

void rasterize_text_row_4bit(const std::uint8_t* cells, int columns, int char_height,
                             const RasterOptions& options, bool blink_shown, std::uint8_t* out,
                             std::size_t stride) {
  // `nine_dot` has no effect here: a cell is always 8 pixels, packed in 4 bytes.
  draw_text_row_4bit(cells, columns, char_height, options.ice, blink_shown, out, stride);
}

void rasterize(const pc::Video& video, const RasterOptions& options, std::uint64_t vga_frame,
               Frame& out) {
  if (!video.text_mode()) {
    out.width = graphics_width;
    out.height = graphics_height;
    const auto frame = video.framebuffer();
    out.pixels.assign(frame.begin(), frame.end());
    return;
  }
  const int columns = video.columns();
  const int rows = video.rows();
  const int char_height = video.char_height();
  out.width = columns * cell_width(options);
  out.height = rows * char_height;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  const std::uint8_t* page = video.page(video.active_page());
  const std::size_t stride = out.width;
  for (int r = 0; r < rows; ++r)
    rasterize_text_row(page + 2 * r * columns, columns, char_height, options,
                       blink_shown(vga_frame), out.pixels.data() + r * char_height * stride,
                       stride);
  // Drawn last, or the cells would cover it.
  if (cursor_shown(vga_frame)) draw_cursor(video, options, out);
}

Size display_size(int width, int height, bool stretch_4_3) {
  if (!stretch_4_3) return {width, height};
  // The height follows from the width alone: 640 gives 480 and 720 gives 540, whatever `height`
  // is.
  return {width, width * 3 / 4};
}

namespace {

constexpr std::uint64_t blink_step_frames = 8;

}  // namespace

// Rounds down to the frame in progress. `t` must not be negative, as the result is unsigned.
std::uint64_t frame_at(std::chrono::nanoseconds t) {
  return static_cast<std::uint64_t>(t / frame_interval);
}

// Multiplying before dividing keeps the rounding below a nanosecond for each frame, so it does not
// add up over a long run.
std::chrono::nanoseconds frame_start(std::uint64_t n) {
  // A nanosecond late, so that frame_at() of the moment given is surely frame n.
  return std::chrono::nanoseconds(static_cast<std::int64_t>(n) * 1'000'000'000 / frames_per_second +
                                  1);
}

// Gives a number that stays the same as long as blinking changes nothing on the screen, so a
// caller can compare it with the last one. Frames 0 to 7 give 1 and frames 8 to 15 give 2.
std::uint64_t blink_phase(const pc::Video& video, bool blinking_cells, bool ice,
                          std::chrono::nanoseconds t) {
  if (!video.text_mode()) return 0;
  const pc::CursorPos pos = video.cursor(video.active_page());
  const bool cursor_on_screen = !cursor_lines(video.cursor_shape(), video.char_height()).empty() &&
                                pos.row < video.rows() && pos.column < video.columns();
  // With `ice` no cell blinks, which leaves the cursor as the only thing that can.
  if ((!blinking_cells || ice) && !cursor_on_screen) return 0;
  return frame_at(t) / blink_step_frames + 1;  // counted from 1: 0 is "nothing blinks"
}

std::chrono::nanoseconds next_blink_step(std::chrono::nanoseconds t) {
  // Always a later step than the one `t` is in: frame 13 leads to frame 16, and frame 16 to frame
  // 24.
  return frame_start((frame_at(t) / blink_step_frames + 1) * blink_step_frames);
}

bool has_blinking_cells(const std::uint8_t* cells, std::size_t bytes) {
  // Attributes are the odd bytes of the character and attribute pairs, so the scan starts at 1 and
  // skips the characters.
  for (std::size_t i = 1; i < bytes; i += 2)
    if ((cells[i] & 0x80) != 0) return true;
  return false;
}

}  // namespace pc::vga
