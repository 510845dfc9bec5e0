// The whole run of the generator, and the end it takes after a graphics error.
#include <vector>

#include "appgen_fixture.h"
#include "rtl/console/console_lib.h"
#include "rtl/graphics/graphics_faults.h"
#include "rtl/graphics/graphics_lib.h"

namespace appgen_test {
namespace {

// A DOS screen to slide: a prompt line on each row, the cursor after the last one.
void dos_screen() {
  pc::Video& v = pc::machine().video;
  std::uint8_t* p = v.visible_page();
  for (int row = 0; row < 25; ++row) {
    const std::string text = "C:\\ZULK> dir /w  row " + std::to_string(row + 1);
    for (std::size_t c = 0; c < text.size(); ++c) p[(row * 80 + static_cast<int>(c)) * 2] = text[c];
  }
  v.set_cursor(0, {9, 24});
}
std::vector<std::uint8_t> text_page() {
  const std::uint8_t* p = pc::machine().video.visible_page();
  return {p, p + 4000};
}

class Run : public InFolder {
 protected:
  Run() : typist(host) {}
  host::HeadlessHost host;
  Typist typist;
};

TEST_F(Run, FromTheSlideOutToTheSlideBack) {
  std::vector<std::uint8_t> dos;
  typist.key(pc::key::from_ascii('x'));  // ends the title
  for (int i = 0; i < 11; ++i) typist.line("a" + std::to_string(i));
  typist.line("run.ans");
  typist.key(pc::key::esc);  // ends the advertisement
  const int status = dos::run(
      [&] {
        dos_screen();
        dos = text_page();
        appgen::main();
      },
      host, "appgen");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(typist.left(), 0u);
  EXPECT_EQ(listing(), "RUN.ANS ");
  const std::string file = slurp("RUN.ANS");
  EXPECT_NE(file.find("Handle: \x1b[37m"
                      "a0\r\n"),
            std::string::npos);
  EXPECT_NE(file.find("Also a member of: \x1b[37m"
                      "a8\r\n"),
            std::string::npos);
  // The DOS screen and its cursor are back, in 80 x 25 with the underline cursor.
  pc::Video& v = pc::machine().video;
  EXPECT_EQ(v.mode(), pc::mode_text80x25);
  EXPECT_EQ(text_page(), dos);
  EXPECT_EQ(cursor(), std::make_pair(10, 25));
  EXPECT_EQ(v.cursor_shape(), (pc::CursorShape{6, 7}));
  EXPECT_FALSE(pc::machine().keyboard.key_waiting());
}

struct GraphicsFailure {
  const char* what;
  bool font;  // the font's registration fails, else the opening
  int code;
};

void PrintTo(const GraphicsFailure& f, std::ostream* os) {
  *os << f.what;
}

class GraphicsError : public Run, public ::testing::WithParamInterface<GraphicsFailure> {};

TEST_P(GraphicsError, ShowsItWaitsForAKeyAndEndsWith255) {
  const GraphicsFailure& f = GetParam();
  if (f.font)
    rtl::fail_next_registerbgifont(f.code);
  else
    rtl::fail_next_initgraph(f.code);
  std::string line1, line2;
  std::pair<int, int> at{};
  typist.before_key = [&] {
    line1 = text_at(1, 80, 1);
    line2 = text_at(1, 80, 2);
    at = cursor();
  };
  typist.key(pc::key::f10);
  const int status = dos::run(
      [&] {
        dos_screen();
        appgen::main();
      },
      host, "appgen");
  EXPECT_EQ(status, 255);
  EXPECT_EQ(typist.left(), 0u);  // it waited for one key
  const std::string want = std::string("Graphics error: ") + rtl::grapherrormsg(f.code);
  EXPECT_EQ(line1, want + std::string(80 - want.size(), ' '));
  EXPECT_EQ(line2, "Press any key to halt:" + std::string(58, ' '));
  EXPECT_EQ(at, std::make_pair(23, 2));
  // Nothing of the title, the form or the slide back; no file.
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x25);
  EXPECT_EQ(text_at(1, 80, 25), std::string(80, ' '));
  EXPECT_EQ(listing(), "");
  // The whole extended key was read: nothing is left for DOS.
  EXPECT_FALSE(pc::machine().keyboard.char_waiting());
}

INSTANTIATE_TEST_SUITE_P(Failures, GraphicsError,
                         ::testing::Values(GraphicsFailure{"opening", false,
                                                           rtl::graph_not_detected},
                                           GraphicsFailure{"font", true, rtl::graph_invalid_font}),
                         [](const auto& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace appgen_test
