// Text in the stroked font: the text style, drawing a string and measuring it.
#include <cmath>

#include "graphics_lib_internal.h"

namespace rtl {

namespace {

// Size 4 draws the font at its own size, one font unit a pixel; every size step is a quarter.
double scale() {
  return gfx::state().style.charsize / 4.0;
}

const StrokeGlyph& glyph(char ch) {
  // Through unsigned, since a signed char above 127 would give a negative index.
  return sansserif_font.glyphs[static_cast<std::uint8_t>(ch)];
}

int round_to_int(double v) {
  return static_cast<int>(std::lround(v));
}

}  // namespace

// Nothing in the style changes until every check has passed. Sizes are then held to 1..10, so the
// scale runs from 0.25 to 2.5.
void settextstyle(int font, int direction, int charsize) {
  gfx::State& s = gfx::state();
  if (font != default_font && font != sans_serif_font) {
    s.result = graph_invalid_font_number;
    return;
  }
  if (font == sans_serif_font && !s.font_registered) {
    s.result = graph_font_not_found;
    return;
  }
  if (direction != horiz_dir) {
    s.result = graph_error;
    return;
  }
  s.style.font = font;
  s.style.charsize = charsize < 1 ? 1 : charsize > 10 ? 10 : charsize;
}

void outtextxy(int x, int y, const char* text) {
  if (!gfx::drawing()) return;
  const double f = scale();
  const auto color = static_cast<std::uint8_t>(gfx::state().style.color);
  // The pen keeps its fraction between glyphs: four 13-unit widths at size 1 advance 13 pixels,
  // not 4 times 3.
  double pen = x;
  for (; *text != '\0'; ++text) {
    const StrokeGlyph& g = glyph(*text);
    const std::int8_t* p = sansserif_font.points + 2 * g.first;
    bool down = false;
    int last_x = 0, last_y = 0;
    for (int i = 0; i < g.count; ++i, p += 2) {
      if (p[0] == StrokeFont::pen_up) {
        down = false;
        continue;
      }
      const int px = round_to_int(pen + p[0] * f);
      const int py = y + round_to_int(p[1] * f);
      // The first point after a lift only sets where the next line starts, unless no line follows;
      // then it is drawn as a dot. Testing for the last point first keeps p[2] from being read
      // past the glyph.
      if (down)
        gfx::draw_line(last_x, last_y, px, py, color);
      else if (i + 1 == g.count || p[2] == StrokeFont::pen_up)
        gfx::plot(px, py, color);
      last_x = px;
      last_y = py;
      down = true;
    }
    pen += g.width * f;
  }
  gfx::flush();
}

int textwidth(const char* text) {
  int units = 0;
  // Sums font units and rounds once, in step with the pen in outtextxy().
  for (; *text != '\0'; ++text) units += glyph(*text).width;
  return round_to_int(units * scale());
}

int textheight(const char* /*text*/) {
  // Depends on the font and size alone, so an empty string is as tall as any other.
  return round_to_int((sansserif_font.ascent + sansserif_font.descent) * scale());
}

}  // namespace rtl
