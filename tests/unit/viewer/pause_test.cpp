// The pause bar with its running capital, and the four option toggles.
#include <string>
#include <vector>

#include "pc/keys.h"
#include "viewer_fixture.h"

namespace viewer_test {
namespace {

using PauseTest = ViewerTest;

// One capital for each of the 18 text columns 31 to 48, so column x takes caps[x - 31]. Index 8 is
// the gap between the words, where a frame shows a space in the bright attribute.
constexpr const char* caps = "AWAITING KEYSTROKE";

// The column of the bright capital after frame d, or -1 when no capital shows.
int white_column(int d) {
  // The capital runs right from column 32 to 48 in frames 0 to 16, is missing in frame 17, then
  // runs back from 66 - 18 = 48 to 66 - 35 = 31. The formula holds for d from 0 to 35, so callers
  // with a longer count pass it modulo 36.
  if (d <= 16) return 32 + d;
  if (d == 17) return -1;
  return 66 - d;
}

// Row `y` is the bar, with the capital of frame d.
void expect_bar(int y, int d) {
  const int white = white_column(d);
  for (int x = 0; x < 80; ++x) {
    const Cell got = ViewerTest::cell(x, y);
    std::uint8_t ch = viewer::pauses[x * 2], attr = viewer::pauses[x * 2 + 1];
    if (x == white) {
      ch = static_cast<std::uint8_t>(caps[x - 31]);
      attr = 15;
    }
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    ASSERT_EQ(got.ch, ch) << "frame " << d << " column " << x;
    ASSERT_EQ(got.attr, attr) << "frame " << d << " column " << x;
  }
}

TEST_F(PauseTest, TheBarIsTheStatedRow) {
  std::string text;
  for (int x = 31; x <= 48; ++x) text += static_cast<char>(viewer::pauses[x * 2]);
  EXPECT_EQ(text, "awaiting keystroke");
  // Each mark is a column, its character and its attribute, covering the borders beside the text
  // and the blank ends of the row.
  const std::uint8_t marks[][3] = {
      {26, ' ', 0x0F}, {27, 0xDD, 0x7F}, {28, 0xDD, 0x08}, {29, 0xFE, 0x01}, {30, ' ', 0x01},
      {49, ' ', 0x07}, {50, 0xFE, 0x01}, {51, 0xDE, 0x08}, {52, 0xDE, 0x7F}, {0, ' ', 0x07},
      {25, ' ', 0x07}, {53, ' ', 0x0F},  {79, ' ', 0x0F}};
  for (const auto& m : marks) {
    EXPECT_EQ(viewer::pauses[m[0] * 2], m[1]) << int(m[0]);
    EXPECT_EQ(viewer::pauses[m[0] * 2 + 1], m[2]) << int(m[0]);
  }
  // The 80 cells fill bytes 0 to 159, so this is the byte just after the row.
  EXPECT_EQ(viewer::pauses[160], 0);
}

TEST_F(PauseTest, AKeyAlreadyWaitingPutsTheRowBackAtOnce) {
  fill_pattern();
  viewer::curattr = 0x2C;
  host.press(pc::key::from_ascii('x'));
  const auto start = now();
  viewer::pause();
  EXPECT_EQ(now(), start) << "no frame drawn, no wait";
  for (int x = 0; x < 80; ++x) {
    ASSERT_EQ(cell(x, 24).ch, untouched_cell(x, 24).ch);
    ASSERT_EQ(cell(x, 24).attr, untouched_cell(x, 24).attr);
  }
  EXPECT_EQ(pc::machine().keyboard.queued(), 0u) << "the key is consumed";
  EXPECT_EQ(viewer::curattr, 0x2C);
  EXPECT_EQ(dos::heap().blocks(), 0u) << "the saved row is released";
}

TEST_F(PauseTest, TheCapitalRunsAlongTheTextAndBackEvery30ms) {
  fill_pattern();
  viewer::curattr = 0x2C;
  int frames = 0;
  // The hook gets the absolute time being waited for and runs after the frame is drawn: frame 0
  // ends at 30 ms, frame 1 at 60 ms.
  host.on_delay = [&](std::chrono::nanoseconds t) {
    EXPECT_EQ(t, std::chrono::milliseconds(30 * (frames + 1)));
    expect_bar(24, frames % 36);
    ++frames;
  };
  // The key arrives after the test at 990 ms, so the next test finds it at 1020 ms, after 1020 /
  // 30 = 34 waits.
  host.press_at(1015ms, pc::key::from_ascii('q'));
  viewer::pause();
  // Key tests come before frames at 0, 30, 60 ms …: the one at 1020 ms finds the key.
  EXPECT_EQ(frames, 34);
  EXPECT_EQ(now(), 1020ms);
  for (int x = 0; x < 80; ++x) {
    ASSERT_EQ(cell(x, 24).ch, untouched_cell(x, 24).ch) << x;
    ASSERT_EQ(cell(x, 24).attr, untouched_cell(x, 24).attr) << x;
  }
  EXPECT_EQ(viewer::curattr, 0x2C);
  // The last frame is number 33, with its capital in column 66 - 33 = 33, and the cursor stands
  // one column past it.
  EXPECT_EQ(cursor(), std::make_pair(34, 24)) << "left where the last frame wrote";
}

TEST_F(PauseTest, ThePhaseCyclesPastOneRound) {
  int frames = 0;
  host.on_delay = [&](std::chrono::nanoseconds) {
    // These are the first two frames and the last of the second round, which must look like frames
    // 0, 1 and 35.
    if (frames == 36 || frames == 37 || frames == 71) expect_bar(24, frames % 36);
    ++frames;
  };
  host.press_at(2200ms, pc::key::esc);
  viewer::pause();
  EXPECT_GT(frames, 72);
}

TEST_F(PauseTest, In80x50TheBarStandsOnRow49) {
  pc::machine().video.set_mode(pc::mode_text80x50);
  viewer::botline = 49;
  for (int x = 0; x < 80; ++x) put(x, 24, 'r', 0x21);
  bool seen = false;
  host.on_delay = [&](std::chrono::nanoseconds) {
    if (seen) return;
    seen = true;
    expect_bar(49, 0);
    EXPECT_EQ(cell(0, 24).ch, 'r');
  };
  host.press_at(50ms, pc::key::enter);
  viewer::pause();
  EXPECT_TRUE(seen);
  EXPECT_EQ(cursor().second, 49);
}

TEST_F(PauseTest, AnExtendedKeyLeavesItsScanCodeForTheNextConsoleRead) {
  host.press(pc::key::down);
  viewer::pause();
  pc::Regs r;
  // DOS function 0Bh reports in AL whether a character is waiting, 0FFh for yes. An extended key
  // reads as a zero followed by its scan code, so after pause() has taken the zero, function 07h
  // returns the 50h of the down arrow.
  r.ah = 0x0B;
  pc::int86(0x21, r);
  EXPECT_EQ(r.al, 0xFF);
  r.ah = 0x07;
  pc::int86(0x21, r);
  EXPECT_EQ(r.al, 0x50);
}

TEST_F(PauseTest, NoMemoryForTheSavedRowEndsTheProgram) {
  const int status = dos::run(
      [] {
        // One byte less than the 160 that a row of 80 cells needs.
        dos::heap().set_budget(159);
        viewer::botline = 24;
        viewer::curattr = 7;
        viewer::goxy(0, 2);
        viewer::pause();
      },
      host, "viewer");
  EXPECT_EQ(status, 255);
  EXPECT_EQ(text(2, 0, 38), "Unable to allocate memory: (x160 bytes)");
}

using ToggleTest = ViewerTest;

struct Word {
  std::string text;
  std::uint8_t attr;
};

Word word_at(int x, int len) {
  // The attribute is that of the first cell only, so the tests loop over the remaining cells
  // themselves.
  return {ViewerTest::text(16, x, x + len - 1), ViewerTest::cell(x, 16).attr};
}

TEST_F(ToggleTest, EachOnOffOptionFlipsItsBitAndWord) {
  struct Case {
    void (*toggle)();
    std::int16_t bit;
    int x;
    Word on, off;
  };
  const Case cases[] = {
      {viewer::toggle_pause, 1, 20, {"PAUSE", 15}, {"pause", 1}},
      {viewer::toggle_80x50, 2, 38, {"80x50", 15}, {"80x25", 7}},
      {viewer::toggle_monoc, 4, 47, {"MONOCHROME", 15}, {"monochrome", 1}},
  };
  std::memcpy(page(), viewer::image, 4000);
  for (const Case& c : cases) {
    const int len = static_cast<int>(c.on.text.size());
    const Word start = word_at(c.x, len);
    EXPECT_EQ(start.text, c.off.text) << "the title image shows the start state";
    EXPECT_EQ(start.attr, c.off.attr);
    c.toggle();
    EXPECT_EQ(viewer::status, c.bit);
    EXPECT_EQ(word_at(c.x, len).text, c.on.text);
    for (int x = c.x; x < c.x + len; ++x) EXPECT_EQ(cell(x, 16).attr, c.on.attr);
    c.toggle();
    EXPECT_EQ(viewer::status, 0);
    EXPECT_EQ(std::memcmp(page() + 16 * 160, viewer::image + 16 * 160, 160), 0)
        << "two presses give the title's row back";
  }
}

TEST_F(ToggleTest, DelayStepsThroughSevenLevels) {
  const Word want[] = {{"delay", 8}, {"delay", 7},  {"delay", 15}, {"DELAY", 8},
                       {"DELAY", 7}, {"DELAY", 15}, {"delay", 1}};
  std::memcpy(page(), viewer::image, 4000);
  for (int press = 1; press <= 7; ++press) {
    viewer::toggle_delay();
    // The seventh press wraps from level 6 to 0, whose look is the last entry of want.
    EXPECT_EQ(viewer::msdelay, press % 7) << "press " << press;
    const Word got = word_at(29, 5);
    EXPECT_EQ(got.text, want[press - 1].text) << "press " << press;
    for (int x = 29; x < 34; ++x) EXPECT_EQ(cell(x, 16).attr, want[press - 1].attr) << press;
  }
  EXPECT_EQ(std::memcmp(page() + 16 * 160, viewer::image + 16 * 160, 160), 0);
}

TEST_F(ToggleTest, TogglesPutTheCursorAndCurattrBack) {
  for (void (*toggle)() :
       {viewer::toggle_pause, viewer::toggle_delay, viewer::toggle_80x50, viewer::toggle_monoc}) {
    viewer::goxy(7, 21);
    viewer::curattr = 0x2C;
    toggle();
    EXPECT_EQ(cursor(), std::make_pair(7, 21));
    EXPECT_EQ(viewer::curattr, 0x2C);
  }
}

}  // namespace
}  // namespace viewer_test
