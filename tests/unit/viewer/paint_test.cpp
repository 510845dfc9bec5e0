// The ANSI renderer: the region it owns, the cursor, paging, keys, delay. What it draws for a
// given input is tested by the case files of paint_cases/ (paint_cases_test.cpp).
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/keys.h"
#include "viewer_fixture.h"

namespace viewer_test {
namespace {

std::string times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string esc = "\x1b";

using PaintTest = ViewerTest;

TEST_F(PaintTest, OwnsExactlyTheFirst8000BytesOfPage0) {
  std::vector<std::uint8_t> before(pc::memory_size);
  std::memset(page(), 0x77, 32768);
  std::memcpy(before.data(), pc::machine().memory.data(), pc::memory_size);
  paint_bytes(esc + "[1;44mtop\r\n" + esc + "[99;99Hx" + esc + "[K" + esc + "[40000;1Hy" + esc +
              "[2J" + esc + "[300B" + times(30, "z\n") + esc + "[32767C" + esc + "[K" +
              times(200, "w"));
  const std::uint8_t* mem = pc::machine().memory.data();
  const std::uint32_t page0 = pc::linear(0xB800, 0);
  for (std::uint32_t a = 0; a < pc::memory_size; ++a) {
    if (a >= page0 && a < page0 + 8000) continue;
    ASSERT_EQ(mem[a], before[a]) << std::hex << a;
  }
}

TEST_F(PaintTest, DrawingNeverMovesTheCursor) {
  viewer::goxy(33, 7);
  paint_bytes("abc\r\n" + esc + "[5;5Hxyz" + esc + "[1;31m" + times(30, "line\r\n"));
  EXPECT_EQ(cursor(), std::make_pair(33, 7));
  EXPECT_EQ(active_page(), 0);
}

TEST_F(PaintTest, EachDrawnCharacterWaitsMsdelay) {
  struct Case {
    int level;
    std::string input;
    std::chrono::milliseconds takes;
  };
  const Case cases[] = {
      {0, "abcd", 0ms},
      {6, "ab\r\n" + esc + "[0mcd" + esc + "X" + esc + "[2J", 24ms},
      {1, times(100, "x"), 100ms},
      {6, times(2000, "#"), 12000ms},
      {3, "\x1a\x09" + esc + "[5C", 6ms},
  };
  for (const Case& c : cases) {
    viewer::msdelay = static_cast<std::int16_t>(c.level);
    const auto start = now();
    paint_bytes(c.input);
    EXPECT_EQ(now() - start, c.takes)
        << "level " << c.level << " on " << c.input.size() << " bytes";
  }
}

// How often the paging pause comes for the input, counted at the bar.
int pauses_for(ViewerTest& t, WatchedHost& host, const std::string& input) {
  int shown = 0;
  host.on_wait = [&] {
    if (ViewerTest::bar_on(viewer::botline)) {
      ++shown;
      host.press(pc::key::space);
    }
  };
  t.paint_bytes(input);
  host.on_wait = nullptr;
  return shown;
}

TEST_F(PaintTest, PagingCountsTheRowsAdvanced) {
  struct Case {
    const char* what;
    std::string input;
    int pauses;
  };
  const Case cases[] = {
      {"23 line feeds", times(23, "\r\n") + "x", 0},
      {"24 line feeds", times(24, "\r\n") + "x", 1},
      {"48 line feeds", times(48, "\r\n") + "x", 2},
      {"24 wraps", times(24 * 80, "w") + "x", 1},
      {"up lowers the count by n", times(5, "\n") + esc + "[10A" + times(28, "\n") + "x", 0},
      {"up by n then one more row", times(5, "\n") + esc + "[10A" + times(29, "\n") + "x", 1},
      {"down raises the count by n", esc + "[24B" + "x", 1},
      {"down by 23", esc + "[23B" + "x", 0},
      {"position adds the rows moved", esc + "[20H" + times(5, "\n") + "x", 1},
      {"position back up subtracts", esc + "[20H" + esc + "[1H" + times(23, "\n") + "x", 0},
      {"restore adds saved minus current",
       esc + "[s" + times(20, "\n") + esc + "[u" + times(20, "\n") + "x", 0},
      {"without the restore", esc + "[s" + times(20, "\n") + times(20, "\n") + "x", 1},
      {"erase display starts again", times(20, "\n") + esc + "[2J" + times(20, "\n") + "x", 0},
  };
  for (const Case& c : cases) {
    boot_fresh();
    viewer::status = viewer::opt_pause;
    EXPECT_EQ(pauses_for(*this, host, c.input), c.pauses) << c.what;
  }
  boot_fresh();
  EXPECT_EQ(pauses_for(*this, host, times(100, "\r\n")), 0) << "paging off";
}

TEST_F(PaintTest, PagingPausesEvery49RowsIn80x50) {
  pc::machine().video.set_mode(pc::mode_text80x50);
  viewer::botline = 49;
  viewer::status = viewer::opt_pause;
  EXPECT_EQ(pauses_for(*this, host, times(48, "\r\n") + "x"), 0);
  viewer::status = viewer::opt_pause;
  EXPECT_EQ(pauses_for(*this, host, times(98, "\r\n") + "x"), 2);
}

TEST_F(PaintTest, ThePictureIsWholeAfterAPagingPause) {
  viewer::status = viewer::opt_pause;
  std::string art;
  for (int i = 0; i < 24; ++i)
    art += esc + "[3" + std::to_string(i % 8) + "mrow" + std::to_string(i) + "\r\n";
  int shown = 0;
  host.on_wait = [&] {
    ++shown;
    EXPECT_TRUE(bar_on(24));
    host.press(pc::key::enter);
  };
  paint_bytes(art + "end");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(text(0, 0, 3), "row0");
  EXPECT_EQ(text(23, 0, 4), "row23");
  EXPECT_EQ(text(24, 0, 2), "end") << "the bar is gone and the drawing went on";
  EXPECT_EQ(cell(0, 24).attr, 0x07);
  EXPECT_EQ(cell(0, 24).ch, 'e');
  EXPECT_EQ(cell(3, 24).ch, 0) << "the row as it was before the bar";
}

TEST_F(PaintTest, AFileCutShortWhileItIsDrawnEndsWhereItNowEnds) {
  // 4 MiB at the start, cut to nothing after the first character: what the read buffer already
  // holds is drawn, then the drawing ends, rather than failing a read a byte to the old length.
  // The renderer tests for a key after every item, so the tests count its steps.
  const std::size_t length = 4u << 20;
  dir.write("art.ans", "A" + std::string(length - 1, '\r'));
  const int f = dos::open_read("art.ans");
  ASSERT_GT(f, 0);
  std::size_t tests_after_cut = 0;
  bool cut = false;
  host.on_poll = [&] {
    if (cut) {
      ++tests_after_cut;
    } else {
      cut = ::truncate("art.ans", 0) == 0;
    }
  };
  pc::machine().keyboard.set_poll_stride(1);
  viewer::paint(f);
  dos::close(f);
  EXPECT_TRUE(cut);
  EXPECT_LT(tests_after_cut, length / 8);
  EXPECT_EQ(cell(0, 0).ch, 'A');
}

TEST_F(PaintTest, KeysWhileDrawing) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;  // the first 10.5 ms into the drawing, the rest at 500 ms
    int drawn;
    std::chrono::milliseconds takes;
  };
  const Case cases[] = {
      {"Esc stops after the current item", {pc::key::esc}, 11, 11ms},
      {"P holds until the next key", {pc::key::from_ascii('P'), pc::key::space}, 100, 589ms},
      {"p holds, and Esc only resumes", {pc::key::from_ascii('p'), pc::key::esc}, 100, 589ms},
      {"a cursor key does nothing", {pc::key::down}, 100, 100ms},
      {"another key does nothing", {pc::key::from_ascii('z')}, 100, 100ms},
  };
  for (const Case& c : cases) {
    boot_fresh();
    viewer::msdelay = 1;
    const auto start = now();
    host.press_at(start + std::chrono::microseconds(10500), c.keys[0]);
    for (std::size_t i = 1; i < c.keys.size(); ++i) host.press_at(start + 500ms, c.keys[i]);
    paint_bytes(times(100, "x"));
    int drawn = 0;
    for (int x = 0; x < 80 * 2; ++x) drawn += cell(x % 80, x / 80).ch == 'x';
    EXPECT_EQ(drawn, c.drawn) << c.what;
    EXPECT_EQ(now() - start, c.takes) << c.what;
    EXPECT_EQ(host.script_left(), 0u) << c.what;
    EXPECT_EQ(pc::machine().keyboard.queued(), 0u) << c.what;
  }
}

TEST_F(PaintTest, AtDelay0TheKeyIsStillTestedAfterEveryCharacter) {
  host.press(pc::key::esc);
  paint_bytes(times(100, "x"));
  EXPECT_EQ(cell(0, 0).ch, 'x');
  EXPECT_EQ(cell(1, 0).ch, 0) << "Esc ends the drawing after the first character";

  boot_fresh();
  host.press(pc::key::from_ascii('z'));
  paint_bytes(times(100, "x"));
  EXPECT_EQ(cell(19, 1).ch, 'x') << "another key changes nothing";
  EXPECT_EQ(pc::machine().keyboard.queued(), 0u) << "and is read";
}

TEST_F(PaintTest, KeyTestsMadeAsOneStillComeOneACharacter) {
  // As on a terminal, the host is asked only at every 13th key test; Esc comes at its 7th look,
  // which is the test after the 91st character, on the row after a wrap.
  pc::machine().keyboard.set_poll_stride(13);
  int looks = 0;
  host.on_poll = [&] {
    if (++looks == 7) pc::machine().keyboard.push(pc::key::esc);
  };
  paint_bytes(times(200, "x"));
  int drawn = 0;
  for (int x = 0; x < 80 * 3; ++x) drawn += cell(x % 80, x / 80).ch == 'x';
  EXPECT_EQ(drawn, 91);
  host.on_poll = nullptr;
}

TEST_F(PaintTest, ASequenceOrARunAcrossTheEndOfTheReadBufferIsDrawnWhole) {
  // The file services read 64 KiB at a time; carriage returns move nothing, so the sequence
  // and the characters after them fall across that boundary at every place in turn.
  const std::string tail = esc + "[1;31;44mXYZ";
  for (std::size_t before = 65536 - tail.size(); before <= 65536; ++before) {
    boot_fresh();
    paint_bytes(std::string(before, '\r') + tail);
    EXPECT_EQ(text(0, 0, 3), std::string("XYZ") + '\0') << before;
    EXPECT_EQ(cell(2, 0).attr, 0x1C) << before;
  }
}

TEST_F(PaintTest, DownArrowAtThePagingPauseHoldsTheDrawing) {
  // The pause takes the arrow's 0; its scan code is the code of "P", which the renderer's next
  // key check reads as P and holds until one more key.
  viewer::status = viewer::opt_pause;
  std::vector<std::string> waits;
  host.on_wait = [&] {
    const bool bar = bar_on(24);
    waits.push_back(bar ? "bar" : "held");
    host.press(bar ? pc::key::down : pc::key::space);
  };
  paint_bytes(times(24, "\r\n") + "after");
  EXPECT_EQ(waits, (std::vector<std::string>{"bar", "held"}));
  EXPECT_EQ(text(24, 0, 4), "after");
}

TEST_F(PaintTest, EveryRenderingStartsAfresh) {
  paint_bytes(esc + "[1;5;31;44m" + esc + "[10;10H" + esc + "[s" + "x");
  paint_bytes(esc + "[u@");
  EXPECT_EQ(cell(0, 0).ch, '@');
  EXPECT_EQ(cell(0, 0).attr, 0x07);
}

}  // namespace
}  // namespace viewer_test
