#include <chrono>
#include <cstring>

#include "dos/program.h"
#include "graphics_fixture.h"
#include "pc/video.h"
#include "rtl/graphics/graphics_faults.h"

namespace {

TEST_F(Graphics, OpensTheVgaScreenBlackWithTheDefaultDrawingState) {
  EXPECT_EQ(pc::graphresult(), pc::graph_ok);
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_graphics640x480);
  EXPECT_EQ(lit(), 0);
  EXPECT_EQ(pc::getcolor(), 15);
  pc::bar(0, 0, 9, 9);  // solid fill in white
  EXPECT_EQ(at(5, 5), 15);
  pc::line(0, 20, 10, 20);
  EXPECT_EQ(at(10, 20), 15);
}

TEST_F(Graphics, CloseGoesBackToTheTextModeActiveBeforeOpening) {
  pc::closegraph();
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x25);

  pc::machine().video.set_mode(pc::mode_text80x50);
  int driver = pc::detect, mode = 0;
  pc::initgraph(&driver, &mode, "");
  EXPECT_EQ(driver, pc::vga);
  EXPECT_EQ(mode, pc::vgahi);
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_graphics640x480);
  pc::closegraph();
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x50);

  pc::closegraph();  // closing again changes nothing
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x50);
  pc::bar(0, 0, 5, 5);  // nor does drawing with graphics closed
  EXPECT_EQ(pc::graphresult(), pc::graph_not_initialized);
}

// The run-time library's results are negative codes, each with a message of its own.
TEST(GraphicsErrors, FailedOpeningsLeaveTextModeAndGiveACodeAndAMessage) {
  pc::HeadlessHost host;
  struct Case {
    const char* what;
    bool register_driver;
    int driver, mode, hook, expected;
  };
  const Case cases[] = {
      {"test hook", true, pc::vga, pc::vgahi, pc::graph_not_detected, pc::graph_not_detected},
      {"driver not registered", false, pc::vga, pc::vgahi, 0, pc::graph_driver_not_found},
      {"other adapter", true, 1, 0, 0, pc::graph_not_detected},
      {"no such driver", true, 42, 0, 0, pc::graph_invalid_driver},
      {"other mode", true, pc::vga, 0, 0, pc::graph_invalid_mode},
  };
  for (const Case& c : cases) {
    pc::power_on(host);
    if (c.register_driver) pc::registerbgidriver(pc::egavga_driver);
    if (c.hook != 0) pc::fail_next_initgraph(c.hook);
    int driver = c.driver, mode = c.mode;
    pc::initgraph(&driver, &mode, "EGAVGA_driver");
    EXPECT_EQ(driver, c.expected) << c.what;
    EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x25) << c.what;
    const int result = pc::graphresult();
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_NE(result, 0) << c.what;
    EXPECT_GT(std::strlen(pc::grapherrormsg(result)), 10u) << c.what;
    EXPECT_STRNE(pc::grapherrormsg(result), pc::grapherrormsg(pc::graph_ok)) << c.what;
    EXPECT_EQ(pc::graphresult(), pc::graph_ok) << c.what;  // reading the result resets it
  }

  // The hook fails one opening only.
  pc::power_on(host);
  pc::registerbgidriver(pc::egavga_driver);
  int driver = pc::vga, mode = pc::vgahi;
  pc::initgraph(&driver, &mode, "");
  EXPECT_EQ(pc::graphresult(), pc::graph_ok);
}

TEST(GraphicsErrors, FontRegistrationFailsWithANegativeCode) {
  pc::HeadlessHost host;
  pc::power_on(host);
  EXPECT_EQ(pc::registerbgidriver(pc::egavga_driver), pc::vga);
  EXPECT_EQ(pc::registerbgifont(pc::sansserif_font), pc::sans_serif_font);
  pc::fail_next_registerbgifont(pc::graph_invalid_font);
  EXPECT_EQ(pc::registerbgifont(pc::sansserif_font), pc::graph_invalid_font);
  EXPECT_EQ(pc::registerbgifont(pc::sansserif_font), pc::sans_serif_font);
  EXPECT_LT(pc::registerbgidriver(pc::GraphicsDriver{3}), 0);
}

TEST_F(Graphics, DrawingChargesPeriodTimeOnTheVirtualClock) {
  const auto ns = [] { return pc::machine().clock.now(); };
  const auto t0 = ns();
  pc::bar(0, 0, 99, 99);  // 10 000 pixels
  EXPECT_EQ((ns() - t0).count(), 10000 * pc::pixel_cost_ns);

  // The title's pulse: a swing in and out, 148 steps of three ellipses, takes about a second.
  const auto t1 = ns();
  auto step = [](int blue1, int blue2, int black) {
    pc::setcolor(1);
    pc::ellipse(300, 300, 0, 360, blue1, 75);
    pc::ellipse(300, 300, 0, 360, blue2, 75);
    pc::setcolor(0);
    pc::ellipse(300, 300, 0, 360, black, 75);
  };
  for (int r = 1; r < 75; ++r) step(r, r + 1, r - 1);
  for (int r = 75; r > 1; --r) step(r, r - 1, r + 1);
  const double seconds = std::chrono::duration<double>(ns() - t1).count();
  EXPECT_GT(seconds, 0.9);
  EXPECT_LT(seconds, 1.1);
  EXPECT_GT(pc::machine().video.framebuffer_generation(), 0u);
}

}  // namespace
