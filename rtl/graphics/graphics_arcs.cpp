// Curved operations: ellipse arcs and pie slices.
#include <cmath>
#include <numbers>
#include <vector>

#include "graphics_lib_internal.h"

namespace rtl {

namespace {

struct Offset {
  int dx, dy;
};

// The outline of the quarter ellipse with radii rx, ry (dx, dy ≥ 0) by the midpoint method,
// from the top (0, ry) to the right end (rx, 0); each step moves to an 8-connected neighbour.
std::vector<Offset> quarter(int rx, int ry) {
  std::vector<Offset> points;
  if (rx == 0 || ry == 0) {
    for (int i = 0; i <= rx; ++i) points.push_back({i, 0});
    for (int i = 1; i <= ry; ++i) points.push_back({0, i});
    return points;
  }
  const double a2 = static_cast<double>(rx) * rx;
  const double b2 = static_cast<double>(ry) * ry;
  int x = 0;
  int y = ry;
  double d = b2 - a2 * ry + a2 / 4;
  while (b2 * x < a2 * y) {
    points.push_back({x, y});
    if (d < 0) {
      d += b2 * (2 * x + 3);
    } else {
      d += b2 * (2 * x + 3) + a2 * (2 - 2 * y);
      --y;
    }
    ++x;
  }
  d = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
  while (y >= 0) {
    points.push_back({x, y});
    if (d > 0) {
      d += a2 * (3 - 2 * y);
    } else {
      d += b2 * (2 * x + 2) + a2 * (3 - 2 * y);
      ++x;
    }
    --y;
  }
  return points;
}

// Angles in whole degrees, counter-clockwise from three o'clock: the range from `start` to
// `end` as start in [0, 360) and end in (start, start + 360]; equal angles mean a whole turn,
// which needs no angle tests.
struct Sweep {
  double start, end;
  bool whole;
  bool holds(double angle) const {
    if (angle < start) angle += 360;
    return angle <= end;
  }
};

Sweep sweep(int stangle, int endangle) {
  double start = std::fmod(stangle, 360.0);
  if (start < 0) start += 360;
  double end = std::fmod(endangle, 360.0);
  if (end < 0) end += 360;
  if (end <= start) end += 360;
  return {start, end, end - start >= 360};
}

// The angle of the offset (dx, dy) on the screen (y downwards) on an ellipse with radii rx, ry:
// its parametric angle, which on a circle is the geometric one.
double angle_of(int dx, int dy, int rx, int ry) {
  const double x = rx == 0 ? 0 : static_cast<double>(dx) / rx;
  const double y = ry == 0 ? 0 : static_cast<double>(-dy) / ry;
  double a = std::atan2(y, x) * 180 / std::numbers::pi;
  if (a < 0) a += 360;
  return a;
}

void arc(int x, int y, const Sweep& s, int rx, int ry, std::uint8_t color) {
  for (const Offset p : quarter(rx, ry)) {
    const int xs[2] = {p.dx, -p.dx};
    const int ys[2] = {p.dy, -p.dy};
    for (int i = 0; i < (p.dx == 0 ? 1 : 2); ++i)
      for (int j = 0; j < (p.dy == 0 ? 1 : 2); ++j)
        if (s.whole || s.holds(angle_of(xs[i], ys[j], rx, ry)))
          gfx::plot(x + xs[i], y + ys[j], color);
  }
}

}  // namespace

void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius) {
  if (!gfx::drawing() || xradius < 0 || yradius < 0) return;
  arc(x, y, sweep(stangle, endangle), xradius, yradius,
      static_cast<std::uint8_t>(gfx::state().style.color));
  gfx::flush();
}

void pieslice(int x, int y, int stangle, int endangle, int radius) {
  if (!gfx::drawing() || radius < 0) return;
  const Sweep s = sweep(stangle, endangle);
  // The inside: every pixel whose centre lies within the circle and the sweep. The outline's
  // pixels lie within half a pixel of the circle, so none of the inside shows beyond them.
  const int reach = radius * radius;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (dx * dx + dy * dy <= reach &&
          (s.whole || (dx == 0 && dy == 0) || s.holds(angle_of(dx, dy, 1, 1))))
        gfx::plot_fill(x + dx, y + dy);

  const auto color = static_cast<std::uint8_t>(gfx::state().style.color);
  arc(x, y, s, radius, radius, color);
  if (!s.whole) {
    for (const double a : {s.start, s.end}) {
      const double r = a * std::numbers::pi / 180;
      gfx::draw_line(x, y, x + static_cast<int>(std::lround(radius * std::cos(r))),
                     y - static_cast<int>(std::lround(radius * std::sin(r))), color);
    }
  }
  gfx::flush();
}

}  // namespace rtl
