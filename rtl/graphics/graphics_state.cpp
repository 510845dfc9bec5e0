// Opening and closing the graphics screen, registration, results and the drawing state.
#include "graphics_lib_internal.h"
#include "pc/machine.h"
#include "pc/regs.h"
#include "rtl/graphics/graphics_faults.h"

namespace rtl {

namespace {

// Other functions reach this through gfx::state(), which resets it after a boot; used directly, it
// could still hold the previous boot's values.
gfx::State graphics;

// The test hooks outlive a boot: a test sets them before the program runs.
int initgraph_failure = graph_ok;
int registerbgifont_failure = graph_ok;

void set_video_mode(std::uint8_t mode) {
  pc::Regs r;
  r.ah = 0x00;
  r.al = mode;
  pc::int86(0x10, r);
}

// Checks run from driver to registration to mode, and the first failure wins. Numbers 1 to 10
// other than vga count as known hardware that is absent; zero, negatives and anything above 10 are
// invalid.
int open_error(int driver, int mode) {
  gfx::State& s = gfx::state();
  if (driver != vga) return driver > 0 && driver <= 10 ? graph_not_detected : graph_invalid_driver;
  if (!s.driver_registered) return graph_driver_not_found;
  if (mode != vgahi) return graph_invalid_mode;
  return graph_ok;
}

}  // namespace

const GraphicsDriver egavga_driver = {vga};

namespace gfx {

State& state() {
  const std::uint64_t boot = pc::machine().boots();
  // A new boot count drops everything at once: registrations, style, pending result and the open
  // flag. Drivers and fonts must therefore be registered again after each boot.
  if (graphics.boot != boot) {
    graphics = State{};
    graphics.boot = boot;
  }
  return graphics;
}

bool drawing() {
  State& s = state();
  if (!s.open) s.result = graph_not_initialized;
  return s.open;
}

}  // namespace gfx

int registerbgidriver(const GraphicsDriver& driver) {
  gfx::State& s = gfx::state();
  if (driver.number != vga) {
    s.result = graph_invalid_driver;
    return graph_invalid_driver;
  }
  s.driver_registered = true;
  return vga;
}

int registerbgifont(const StrokeFont& font) {
  gfx::State& s = gfx::state();
  int code = graph_ok;
  if (registerbgifont_failure != graph_ok) {
    // The forced failure comes before the font's own checks and is cleared here, so it affects one
    // call only.
    code = registerbgifont_failure;
    registerbgifont_failure = graph_ok;
  } else if (font.number != sans_serif_font || font.glyphs == nullptr || font.points == nullptr) {
    code = graph_invalid_font;
  }
  if (code != graph_ok) {
    s.result = code;
    return code;
  }
  s.font_registered = true;
  return sans_serif_font;
}

void initgraph(int* graphdriver, int* graphmode, const char* /*path*/) {
  gfx::State& s = gfx::state();
  // Detection overwrites the caller's mode as well as the driver, so whatever mode came in is
  // ignored.
  if (*graphdriver == detect) {
    *graphdriver = vga;
    *graphmode = vgahi;
  }
  int code = open_error(*graphdriver, *graphmode);
  // A forced code replaces whatever open_error found, even a real error, and is used up either
  // way.
  if (initgraph_failure != graph_ok) {
    code = initgraph_failure;
    initgraph_failure = graph_ok;
  }
  if (code != graph_ok) {
    // The failure is reported twice: kept for graphresult() and written over the caller's driver
    // number, which must be set again before a retry.
    s.result = code;
    *graphdriver = code;
    return;
  }
  // Saved only when graphics is closed. A second initgraph would otherwise record the graphics
  // mode, and closegraph() would return to that instead of text.
  if (!s.open) s.text_mode_before = pc::machine().video.mode();
  set_video_mode(pc::mode_graphics640x480);
  s.style = gfx::Style{};
  s.open = true;
}

int graphresult() {
  gfx::State& s = gfx::state();
  const int r = s.result;
  // Reading clears the result, so a second call in a row gives graph_ok.
  s.result = graph_ok;
  return r;
}

const char* grapherrormsg(int errorcode) {
  switch (errorcode) {
    case graph_ok:
      return "No error";
    case graph_not_initialized:
      return "Graphics not open (initgraph first)";
    case graph_not_detected:
      return "Graphics hardware not found";
    case graph_driver_not_found:
      return "Graphics driver not registered (driver files are not read)";
    case graph_invalid_driver:
      return "Invalid graphics driver";
    case graph_invalid_mode:
      return "Invalid mode for this graphics driver";
    case graph_font_not_found:
      return "Font not registered (font files are not read)";
    case graph_invalid_font:
      return "Invalid font";
    case graph_invalid_font_number:
      return "Invalid font number";
    case graph_error:
      return "Graphics error";
    default:
      return "Unknown graphics error";
  }
}

void closegraph() {
  gfx::State& s = gfx::state();
  if (!s.open) return;
  // Registrations and style stay, so initgraph() can open again without registering anew.
  s.open = false;
  set_video_mode(s.text_mode_before);
}

void setcolor(int color) {
  // Keeps the low four bits: 17 becomes 1.
  gfx::state().style.color = color & 0x0F;
}

int getcolor() {
  return gfx::state().style.color;
}

void setfillstyle(int pattern, int color) {
  gfx::State& s = gfx::state();
  // plot_fill() indexes the pattern table with this value unclamped, so the range must hold here.
  // A rejected call leaves the old pattern and colour.
  if (pattern < 0 || pattern >= fill_patterns) {
    s.result = graph_error;
    return;
  }
  s.style.fill_pattern = pattern;
  s.style.fill_color = color & 0x0F;
}

int getpixel(int x, int y) {
  // Off the screen reads as 0, the same as a black pixel.
  if (x < 0 || y < 0 || x >= pc::graphics_width || y >= pc::graphics_height) return 0;
  return pc::machine().video.framebuffer()[static_cast<std::size_t>(y * pc::graphics_width + x)];
}

void fail_next_initgraph(int errorcode) {
  initgraph_failure = errorcode;
}

void fail_next_registerbgifont(int errorcode) {
  registerbgifont_failure = errorcode;
}

}  // namespace rtl
