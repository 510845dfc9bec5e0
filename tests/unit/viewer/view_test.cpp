// Viewing one file: the list screen kept, the wipe, the mode, the drawing and the wait at its end.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/keys.h"
#include "viewer_fixture.h"

namespace viewer_test {
namespace {

// Runs viewer::view on small files written to a temporary directory and checks the screen at each
// pause bar and after the return. The constructor paints a list screen and keeps a copy to compare
// with viewer::image later. Each test sets its options and file first, then calls view_file, which
// plays the user by answering the bars and hands back a snapshot for each. The base fixture resets
// the viewer's globals for every test, so options set here need no undoing.
class ViewTest : public ViewerTest {
 public:
  ViewTest() {
    // A list screen: the title with a highlighted name on it.
    std::memcpy(page(), viewer::image, 4000);
    // Only these 14 cells differ from the title image, so a later match with list_screen_ shows
    // that view saved the screen rather than leaving the image as it was.
    for (int x = 1; x <= 14; ++x) put(x, 18, "  PICTURE.ANS "[x - 1], 0x70);
    std::memcpy(list_screen_, page(), 4000);
  }

  // What the screen showed each time the pause bar waited for a key (on the bottom row of the
  // mode); each is answered with a space.
  struct Wait {
    std::uint8_t mode;
    int bar_row;
    std::vector<std::uint8_t> cells;
    std::chrono::nanoseconds at;
  };
  std::vector<Wait> view_file(const char* name) {
    std::vector<Wait> waits;
    // The hook refers to the local waits, so it has to be cleared before this function returns.
    host.on_wait = [&] {
      const int last = pc::machine().video.rows() - 1;
      // A wait without the bar gets no key and no snapshot.
      if (!bar_on(last)) return;
      // 8000 bytes are 50 rows of 160, enough for either mode; in 80x25 the visible screen is the
      // first 4000.
      waits.push_back({pc::machine().video.mode(), last,
                       std::vector<std::uint8_t>(page(), page() + 8000), now()});
      host.press(pc::key::space);
    };
    viewer::view(name);
    host.on_wait = nullptr;
    return waits;
  }

  std::uint8_t list_screen_[4000];
};

TEST_F(ViewTest, AFileThatCannotBeOpenedGivesABlankScreenWithTheBar) {
  const auto waits = view_file("GONE.ANS");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].bar_row, 24);
  EXPECT_EQ(waits[0].at, 175ms) << "the bar comes up after the wipe";
  // 24 * 160 leaves out row 24, where the bar stands; each step of 2 covers a character and its
  // attribute.
  for (int i = 0; i < 24 * 160; i += 2) {
    ASSERT_EQ(waits[0].cells[i], ' ') << i;
    ASSERT_EQ(waits[0].cells[i + 1], 0x07) << i;
  }
  EXPECT_EQ(std::memcmp(viewer::image, list_screen_, 4000), 0) << "the list screen is kept";
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x25);
}

TEST_F(ViewTest, AnEmptyFileGivesABlackScreenWithTheBar) {
  dir.write("EMPTY.ANS", "");
  const auto waits = view_file("EMPTY.ANS");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].bar_row, 24);
  // Character and attribute are both 0 here, unlike the spaces in 0x07 left when the open fails.
  for (int i = 0; i < 24 * 160; ++i) ASSERT_EQ(waits[0].cells[i], 0) << i;
}

TEST_F(ViewTest, AFifoOrADeviceInAFilesPlaceDrawsAsAnEmptyFile) {
  // Put in place of a listed file, neither blocks the open nor is read from.
  ASSERT_EQ(::mkfifo("PIPE.ANS", 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", "ZERO.ANS"), 0);
  for (const char* name : {"PIPE.ANS", "ZERO.ANS"}) {
    SCOPED_TRACE(name);
    const auto waits = view_file(name);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].bar_row, 24);
    for (int i = 0; i < 24 * 160; ++i) ASSERT_EQ(waits[0].cells[i], 0) << i;
  }
}

TEST_F(ViewTest, TheBarComesOnceAtTheEndWithPagingOff) {
  std::string art;
  for (int i = 0; i < 60; ++i) art += "line " + std::to_string(i) + "\r\n";
  dir.write("LONG.ANS", art);
  const auto waits = view_file("LONG.ANS");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].bar_row, 24);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&waits[0].cells[0]), 1), "l");
  EXPECT_EQ(text(23, 0, 6), "line 59") << "the picture stays after the bar";
}

TEST_F(ViewTest, WithPagingOnThePausesComeBeforeTheEndBar) {
  viewer::status = viewer::opt_pause;
  std::string art;
  for (int i = 0; i < 60; ++i) art += "line " + std::to_string(i) + "\r\n";
  dir.write("LONG.ANS", art);
  // The 60 lines stop short of a third pause at 72.
  EXPECT_EQ(view_file("LONG.ANS").size(), 3u) << "after 24 rows, after 48, and at the end";
}

TEST_F(ViewTest, EscWhileDrawingStopsAndTheBarStillWaits) {
  viewer::msdelay = 1;
  dir.write("SLOW.ANS", std::string(100, 'x'));
  // Queued beforehand because view_file returns only when viewing is over. The half millisecond
  // falls between two character delays: ten have passed and the eleventh is running, hence 11
  // cells.
  host.press_at(175ms + std::chrono::microseconds(10500), pc::key::esc);
  const auto waits = view_file("SLOW.ANS");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].bar_row, 24);
  int drawn = 0;
  // Row 0 alone is enough: undisturbed, the 100 characters would fill all 80 of its cells.
  for (int i = 0; i < 160; i += 2) drawn += waits[0].cells[i] == 'x';
  EXPECT_EQ(drawn, 11);
}

TEST_F(ViewTest, The80x50OptionDrawsOnFiftyRowsAndComesBackTo80x25) {
  viewer::status = viewer::opt_80x50;
  std::string art;
  // 45 rows would scroll in 80x25 but fit above the bar on row 49, so row 44 of the screen holds
  // "row 44".
  for (int i = 0; i < 45; ++i) art += "row " + std::to_string(i) + "\r\n";
  dir.write("TALL.ANS", art);
  const auto waits = view_file("TALL.ANS");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].mode, pc::mode_text80x50);
  EXPECT_EQ(waits[0].bar_row, 49);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&waits[0].cells[44 * 160]), 1), "r");
  // Byte 8 is column 4, the first digit after "row ".
  EXPECT_EQ(waits[0].cells[44 * 160 + 8], '4');
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x25);
  EXPECT_EQ(viewer::botline, 49) << "botline keeps the value of the last file";
  EXPECT_EQ(std::memcmp(viewer::image, list_screen_, 4000), 0);
}

TEST_F(ViewTest, WithoutThe80x50OptionTheModeIsNotTouched) {
  dir.write("A.ANS", "a");
  const auto waits = view_file("A.ANS");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].mode, pc::mode_text80x25);
  EXPECT_EQ(viewer::botline, 24);
  EXPECT_EQ(cell(0, 0).ch, 'a') << "in 80x25 the picture stays until the list comes back";
}

}  // namespace
}  // namespace viewer_test
