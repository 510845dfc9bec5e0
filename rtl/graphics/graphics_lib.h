// The graphics library of the run time: the VGA 640 × 480 × 16 screen with a drawing state,
// lines, bars, filled polygons, pie slices, flood fill, ellipses and stroked text.
//
// Coordinates are pixels, (0, 0) at the top left, x to the right, y downwards; angles are
// degrees counter-clockwise from three o'clock. Drawing goes into the framebuffer of the
// running pc::machine().video, each pixel written costing the time a period PC took for it
// (Clock::spend), so drawing loops run at the speed they ran at then.
//
// The driver and the font are held in the program's memory and registered from there; the
// library never reads a driver or font file.
#pragma once

#include <cstdint>

namespace rtl {

// Drivers and modes for initgraph.
inline constexpr int detect = 0;
inline constexpr int vga = 9;
inline constexpr int vgahi = 2;  // 640 × 480, 16 colours

// Results (graphresult, registerbgifont): 0, or one of these negative codes.
inline constexpr int graph_ok = 0;
inline constexpr int graph_not_initialized = -1;
inline constexpr int graph_not_detected = -2;
inline constexpr int graph_driver_not_found = -3;
inline constexpr int graph_invalid_driver = -4;
inline constexpr int graph_invalid_mode = -5;
inline constexpr int graph_font_not_found = -6;
inline constexpr int graph_invalid_font = -7;
inline constexpr int graph_invalid_font_number = -8;
inline constexpr int graph_error = -9;

// Fill patterns for setfillstyle: 8 × 8 pixels, set bits in the fill colour, clear bits in the
// background colour (black), repeating across the screen.
inline constexpr int empty_fill = 0;       // background colour only
inline constexpr int solid_fill = 1;       // fill colour only
inline constexpr int line_fill = 2;        // horizontal lines
inline constexpr int ltslash_fill = 3;     // thin rising diagonals
inline constexpr int slash_fill = 4;       // thick rising diagonals
inline constexpr int bkslash_fill = 5;     // thick falling diagonals
inline constexpr int ltbkslash_fill = 6;   // thin falling diagonals
inline constexpr int hatch_fill = 7;       // a square grid
inline constexpr int xhatch_fill = 8;      // crossing diagonals: 81 42 24 18 18 24 42 81
inline constexpr int interleave_fill = 9;  // a fine checkerboard of lines
inline constexpr int wide_dot_fill = 10;   // sparse dots
inline constexpr int close_dot_fill = 11;  // dense dots
inline constexpr int fill_patterns = 12;

// The 8 × 8 bits of fill pattern `pattern` (0..11), rows from the top, high bit leftmost.
const std::uint8_t* fill_pattern_bits(int pattern);

// Fonts and text directions for settextstyle.
inline constexpr int default_font = 0;
inline constexpr int sans_serif_font = 3;
inline constexpr int horiz_dir = 0;

// A graphics driver held in the program's memory.
struct GraphicsDriver {
  int number;  // the driver it is (vga)
};
extern const GraphicsDriver egavga_driver;

// A stroked font held in the program's memory: for each character code of code page 437 its
// advance and its strokes, in font units, y downwards from 0 at the top of the tallest
// characters. A character without strokes only advances.
struct StrokeGlyph {
  std::int8_t width;    // the advance to the next character
  std::uint16_t first;  // its first point in StrokeFont::points
  std::uint16_t count;  // its points: (x, y) pairs, a pair (pen_up, 0) between strokes
};
struct StrokeFont {
  int number;                 // the font it is (sans_serif_font)
  int ascent;                 // top to baseline, in font units
  int descent;                // baseline to the lowest descender
  const StrokeGlyph* glyphs;  // 256 entries
  const std::int8_t* points;
  static constexpr std::int8_t pen_up = -128;
};
extern const StrokeFont sansserif_font;

// Registers a driver or font held in memory. registerbgidriver returns the driver number, or
// a negative code; registerbgifont returns the font number, or a negative code.
int registerbgidriver(const GraphicsDriver& driver);
int registerbgifont(const StrokeFont& font);

// Opens the graphics screen: driver vga (or detect) in mode vgahi, through the video BIOS
// (mode 12h). The screen is black and the drawing state its default: colour 15, background 0,
// solid fill in colour 15, default font, size 1, horizontal. A driver that is not registered
// would be looked for in the files under `path`, which this library never reads, so it fails.
// On failure *graphdriver is set to the error code and graphresult() gives it.
void initgraph(int* graphdriver, int* graphmode, const char* path);
// The result of the last operation that can fail (initgraph, settextstyle, the drawing calls
// before initgraph), and resets it to graph_ok.
int graphresult();
// A message for a result code.
const char* grapherrormsg(int errorcode);
// Leaves graphics: the text mode that was active before initgraph is selected again.
void closegraph();

void setcolor(int color);
int getcolor();
void setfillstyle(int pattern, int color);
// Font default_font or sans_serif_font (registered), direction horiz_dir, size 1..10. An
// unregistered stroked font is an error (graph_font_not_found) and keeps the current font.
void settextstyle(int font, int direction, int charsize);
// Draws `text` (code page 437) in the drawing colour, its top-left corner at (x, y).
void outtextxy(int x, int y, const char* text);
// The width and height in pixels that `text` takes in the current text style.
int textwidth(const char* text);
int textheight(const char* text);

// Fills the rectangle (inclusive corners, in either order) with the fill; no outline.
void bar(int left, int top, int right, int bottom);
// A one-pixel line from (x1, y1) to (x2, y2), both ends included, in the drawing colour.
void line(int x1, int y1, int x2, int y2);
// Fills the polygon of `numpoints` points (x, y pairs) with the fill, then outlines it, closed,
// in the drawing colour.
void fillpoly(int numpoints, const std::int16_t* polypoints);
// Fills the circular sector from `stangle` to `endangle` (counter-clockwise) of `radius` around
// (x, y) with the fill and outlines it (arc and both radii) in the drawing colour.
void pieslice(int x, int y, int stangle, int endangle, int radius);
// Fills with the fill the region around (x, y) bounded by pixels of colour `border` (and the
// screen's edges). A seed on the border fills nothing.
void floodfill(int x, int y, int border);
// The arc from `stangle` to `endangle` of the ellipse with radii xradius, yradius around
// (x, y), in the drawing colour; 0 to 360 draws the whole outline.
void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius);

// The colour of a pixel (0 outside the screen).
int getpixel(int x, int y);

// The time a period PC took to write one pixel.
extern const std::int64_t pixel_cost_ns;

}  // namespace rtl
