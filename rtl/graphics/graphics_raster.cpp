// Pixels and the straight-edged operations: fill patterns, lines, bars, polygons, flood fill.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics_lib_internal.h"
#include "pc/machine.h"

namespace rtl {

namespace {

constexpr std::uint8_t patterns[fill_patterns][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // thin rising diagonals
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // thick rising diagonals
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // thick falling diagonals
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // thin falling diagonals
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // square grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // crossing diagonals
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleaved
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // sparse dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // dense dots
};

bool on_screen(int x, int y) {
  return x >= 0 && y >= 0 && x < pc::graphics_width && y < pc::graphics_height;
}

std::uint8_t& pixel(int x, int y) {
  return pc::machine().video.framebuffer()[static_cast<std::size_t>(y * pc::graphics_width + x)];
}

}  // namespace

// A period PC's time for one pixel, chosen so that the title's undelayed pulse (three ellipses
// of vertical radius 75 a step) swings in and out, 148 steps, in about a second, as it did.
const std::int64_t pixel_cost_ns = 6500;

const std::uint8_t* fill_pattern_bits(int pattern) {
  return patterns[std::clamp(pattern, 0, fill_patterns - 1)];
}

namespace gfx {

void plot(int x, int y, std::uint8_t color) {
  if (!on_screen(x, y)) return;
  pixel(x, y) = color;
  ++state().pixels;
}

void plot_fill(int x, int y) {
  const Style& s = state().style;
  const bool set = (patterns[s.fill_pattern][y & 7] & (0x80 >> (x & 7))) != 0;
  plot(x, y, set ? static_cast<std::uint8_t>(s.fill_color) : 0);
}

void fill_span(int x0, int x1, int y) {
  if (y < 0 || y >= pc::graphics_height) return;
  for (int x = std::max(x0, 0); x <= std::min(x1, pc::graphics_width - 1); ++x) plot_fill(x, y);
}

void draw_line(int x1, int y1, int x2, int y2, std::uint8_t color) {
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(x1, y1, color);
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void flush() {
  State& s = state();
  if (s.pixels == 0) return;
  const auto cost = std::chrono::nanoseconds(static_cast<std::int64_t>(s.pixels) * pixel_cost_ns);
  s.pixels = 0;
  pc::Machine& m = pc::machine();
  m.video.framebuffer_changed();
  m.clock.spend(cost);
}

}  // namespace gfx

void bar(int left, int top, int right, int bottom) {
  if (!gfx::drawing()) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  for (int y = std::max(top, 0); y <= std::min(bottom, pc::graphics_height - 1); ++y)
    gfx::fill_span(left, right, y);
  gfx::flush();
}

void line(int x1, int y1, int x2, int y2) {
  if (!gfx::drawing()) return;
  gfx::draw_line(x1, y1, x2, y2, static_cast<std::uint8_t>(gfx::state().style.color));
  gfx::flush();
}

void fillpoly(int numpoints, const std::int16_t* polypoints) {
  if (!gfx::drawing() || numpoints < 1) return;
  auto px = [&](int i) { return static_cast<int>(polypoints[2 * (i % numpoints)]); };
  auto py = [&](int i) { return static_cast<int>(polypoints[2 * (i % numpoints) + 1]); };

  // The inside, scan line by scan line through the pixel centres (even-odd rule): an edge
  // counts on the rows from its upper end to just above its lower end.
  int ymin = py(0), ymax = py(0);
  for (int i = 1; i < numpoints; ++i) {
    ymin = std::min(ymin, py(i));
    ymax = std::max(ymax, py(i));
  }
  std::vector<double> crossings;
  crossings.reserve(static_cast<std::size_t>(numpoints));
  for (int y = std::max(ymin, 0); y <= std::min(ymax, pc::graphics_height - 1); ++y) {
    crossings.clear();
    for (int i = 0; i < numpoints; ++i) {
      const int x0 = px(i), y0 = py(i), x1 = px(i + 1), y1 = py(i + 1);
      if (y0 == y1 || y < std::min(y0, y1) || y >= std::max(y0, y1)) continue;
      crossings.push_back(x0 + static_cast<double>(y - y0) * (x1 - x0) / (y1 - y0));
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
      gfx::fill_span(static_cast<int>(std::ceil(crossings[k])),
                     static_cast<int>(std::floor(crossings[k + 1])), y);
  }

  const auto color = static_cast<std::uint8_t>(gfx::state().style.color);
  for (int i = 0; i < numpoints; ++i) gfx::draw_line(px(i), py(i), px(i + 1), py(i + 1), color);
  gfx::flush();
}

void floodfill(int x, int y, int border) {
  if (!gfx::drawing()) return;
  if (!on_screen(x, y) || pixel(x, y) == (border & 0x0F)) return;
  const auto edge = static_cast<std::uint8_t>(border & 0x0F);
  // Filled pixels are marked apart from their colour: a patterned fill may leave pixels of any
  // colour behind it, the border's included.
  std::vector<bool> done(static_cast<std::size_t>(pc::graphics_width * pc::graphics_height));
  auto open = [&](int cx, int cy) {
    return !done[static_cast<std::size_t>(cy * pc::graphics_width + cx)] && pixel(cx, cy) != edge;
  };
  struct Seed {
    int x, y;
  };
  std::vector<Seed> seeds{{x, y}};
  while (!seeds.empty()) {
    const Seed s = seeds.back();
    seeds.pop_back();
    if (!open(s.x, s.y)) continue;
    int left = s.x, right = s.x;
    while (left > 0 && open(left - 1, s.y)) --left;
    while (right < pc::graphics_width - 1 && open(right + 1, s.y)) ++right;
    for (int cx = left; cx <= right; ++cx) {
      done[static_cast<std::size_t>(s.y * pc::graphics_width + cx)] = true;
      gfx::plot_fill(cx, s.y);
    }
    for (const int ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= pc::graphics_height) continue;
      for (int cx = left; cx <= right; ++cx)
        if (open(cx, ny) && (cx == left || !open(cx - 1, ny))) seeds.push_back({cx, ny});
    }
  }
  gfx::flush();
}

}  // namespace rtl
