/*
 * Checks opening and closing the graphics screen, the codes that failed openings and registrations
 * give, and the virtual time that drawing costs. Tests on the Graphics fixture begin with the
 * 640x480 screen already open, while the GraphicsErrors tests boot their own host because they
 * must choose what is registered before opening. An opening is judged by the driver variable
 * passed by address, by graphresult and by the machine's video mode.
 */
#include <chrono>
#include <cstring>

#include "dos/program.h"
#include "graphics_fixture.h"
#include "pc/video.h"
#include "rtl/graphics/graphics_faults.h"

namespace {

// The first graphresult call reads the outcome of the fixture's own initgraph, and lit must count
// before the bar and the line put pixels on the screen.
TEST_F(Graphics, OpensTheVgaScreenBlackWithTheDefaultDrawingState) {
  EXPECT_EQ(rtl::graphresult(), rtl::graph_ok);
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_graphics640x480);
  EXPECT_EQ(lit(), 0);
  EXPECT_EQ(rtl::getcolor(), 15);
  rtl::bar(0, 0, 9, 9);  // solid fill in white
  EXPECT_EQ(at(5, 5), 15);
  rtl::line(0, 20, 10, 20);
  EXPECT_EQ(at(10, 20), 15);
}

TEST_F(Graphics, CloseGoesBackToTheTextModeActiveBeforeOpening) {
  rtl::closegraph();
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x25);

  // Changing the mode directly on the machine gives the next opening a different mode to restore,
  // so a fixed return to 80x25 would fail here. The driver registered by the fixture still counts
  // after closegraph.
  pc::machine().video.set_mode(pc::mode_text80x50);
  int driver = rtl::detect, mode = 0;
  rtl::initgraph(&driver, &mode, "");
  EXPECT_EQ(driver, rtl::vga);
  EXPECT_EQ(mode, rtl::vgahi);
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_graphics640x480);
  rtl::closegraph();
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x50);

  rtl::closegraph();  // closing again changes nothing
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x50);
  rtl::bar(0, 0, 5, 5);  // nor does drawing with graphics closed
  EXPECT_EQ(rtl::graphresult(), rtl::graph_not_initialized);
}

// The run-time library's results are negative codes, each with a message of its own.
TEST(GraphicsErrors, FailedOpeningsLeaveTextModeAndGiveACodeAndAMessage) {
  host::HeadlessHost host;
  struct Case {
    const char* what;
    bool register_driver;
    int driver, mode, hook, expected;
  };
  // In the first case driver and mode are valid, so only the hook can make the opening fail; a
  // hook of 0 leaves it unarmed.
  const Case cases[] = {
      {"test hook", true, rtl::vga, rtl::vgahi, rtl::graph_not_detected, rtl::graph_not_detected},
      {"driver not registered", false, rtl::vga, rtl::vgahi, 0, rtl::graph_driver_not_found},
      {"other adapter", true, 1, 0, 0, rtl::graph_not_detected},
      {"no such driver", true, 42, 0, 0, rtl::graph_invalid_driver},
      {"other mode", true, rtl::vga, 0, 0, rtl::graph_invalid_mode},
  };
  for (const Case& c : cases) {
    // Each case needs its own start: the second one expects the driver registered by the first to
    // be forgotten.
    dos::start(host);
    if (c.register_driver) rtl::registerbgidriver(rtl::egavga_driver);
    if (c.hook != 0) rtl::fail_next_initgraph(c.hook);
    // Copies, because initgraph overwrites driver with the error code on failure.
    int driver = c.driver, mode = c.mode;
    rtl::initgraph(&driver, &mode, "EGAVGA_driver");
    EXPECT_EQ(driver, c.expected) << c.what;
    EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x25) << c.what;
    const int result = rtl::graphresult();
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_NE(result, 0) << c.what;
    EXPECT_GT(std::strlen(rtl::grapherrormsg(result)), 10u) << c.what;
    EXPECT_STRNE(rtl::grapherrormsg(result), rtl::grapherrormsg(rtl::graph_ok)) << c.what;
    EXPECT_EQ(rtl::graphresult(), rtl::graph_ok) << c.what;  // reading the result resets it
  }

  // The hook fails one opening only.
  dos::start(host);
  rtl::registerbgidriver(rtl::egavga_driver);
  int driver = rtl::vga, mode = rtl::vgahi;
  rtl::initgraph(&driver, &mode, "");
  EXPECT_EQ(rtl::graphresult(), rtl::graph_ok);
}

TEST(GraphicsErrors, FontRegistrationFailsWithANegativeCode) {
  host::HeadlessHost host;
  dos::start(host);
  EXPECT_EQ(rtl::registerbgidriver(rtl::egavga_driver), rtl::vga);
  EXPECT_EQ(rtl::registerbgifont(rtl::sansserif_font), rtl::sans_serif_font);
  rtl::fail_next_registerbgifont(rtl::graph_invalid_font);
  EXPECT_EQ(rtl::registerbgifont(rtl::sansserif_font), rtl::graph_invalid_font);
  // No restart comes between, so this shows that the hook was used up by one call and that a font
  // can be registered twice.
  EXPECT_EQ(rtl::registerbgifont(rtl::sansserif_font), rtl::sans_serif_font);
  EXPECT_LT(rtl::registerbgidriver(rtl::GraphicsDriver{3}), 0);
}

TEST_F(Graphics, DrawingChargesPeriodTimeOnTheVirtualClock) {
  const auto ns = [] { return pc::machine().clock.now(); };
  const auto t0 = ns();
  rtl::bar(0, 0, 99, 99);  // 10 000 pixels
  EXPECT_EQ((ns() - t0).count(), 10000 * rtl::pixel_cost_ns);

  // The title's pulse: a swing in and out, 148 steps of three ellipses, takes about a second.
  const auto t1 = ns();
  // Black is drawn last, so it wins wherever the ellipses share pixels.
  auto step = [](int blue1, int blue2, int black) {
    rtl::setcolor(1);
    rtl::ellipse(300, 300, 0, 360, blue1, 75);
    rtl::ellipse(300, 300, 0, 360, blue2, 75);
    rtl::setcolor(0);
    rtl::ellipse(300, 300, 0, 360, black, 75);
  };
  // Growing runs r from 1 to 74 and shrinking from 75 to 2, 74 steps each. At r = 1 the radii are
  // 1 and 2 in blue and 0 in black; at r = 75 they are 75, 74 and 76.
  for (int r = 1; r < 75; ++r) step(r, r + 1, r - 1);
  for (int r = 75; r > 1; --r) step(r, r - 1, r + 1);
  const double seconds = std::chrono::duration<double>(ns() - t1).count();
  EXPECT_GT(seconds, 0.9);
  EXPECT_LT(seconds, 1.1);
  EXPECT_GT(pc::machine().video.framebuffer_generation(), 0u);
}

}  // namespace
