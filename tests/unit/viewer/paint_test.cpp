// The ANSI renderer: sequences, wrapping, scrolling, the region it owns, paging, keys, delay.
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/keys.h"
#include "viewer_fixture.h"

namespace viewer_test {
namespace {

using namespace std::string_literals;

// Bytes drawn from the start state, and the cells they must leave. Every cell of page 0's
// 8000 bytes not listed must be zero, except on `blank_rows`, which hold blanks in attribute 7.
// Most inputs end with '@' so that its cell shows where the renderer's cursor was.
struct PaintCase {
  const char* name;
  std::string input;
  std::vector<Cell> cells;
  std::vector<int> blank_rows = {};
  int rows = 25;
  bool mono = false;
};

std::vector<int> rows(int from, int to) {
  std::vector<int> r;
  for (int y = from; y <= to; ++y) r.push_back(y);
  return r;
}

std::string times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

Cell at(int x, int y, char ch = '@', std::uint8_t attr = 7) {
  return {x, y, static_cast<std::uint8_t>(ch), attr};
}

std::vector<Cell> row_of(int y, int from, int to, char ch) {
  std::vector<Cell> c;
  for (int x = from; x <= to; ++x) c.push_back(at(x, y, ch));
  return c;
}

std::vector<Cell> operator+(std::vector<Cell> a, const std::vector<Cell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class PaintTable : public ViewerTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PaintTable, Cells) {
  const PaintCase& c = GetParam();
  if (c.rows == 50) {
    pc::machine().video.set_mode(pc::mode_text80x50);
    viewer::botline = 49;
  }
  if (c.mono) viewer::status = viewer::opt_monoc;
  for (int i = 0; i < 8000; ++i) page()[i] = 0x5A;  // paint starts by zeroing its region
  paint_bytes(c.input);

  std::vector<Cell> want;
  for (int y : c.blank_rows)
    for (int x = 0; x < 80; ++x) want.push_back(at(x, y, ' ', 7));
  for (const Cell& w : c.cells) want.push_back(w);  // listed cells win over blank rows
  std::vector<int> ch(4000, 0), attr(4000, 0);
  for (const Cell& w : want) {
    ch[w.y * 80 + w.x] = w.ch;
    attr[w.y * 80 + w.x] = w.attr;
  }
  for (int i = 0; i < 4000; ++i) {
    const Cell got = cell(i % 80, i / 80);
    ASSERT_EQ(got.ch, ch[i]) << "character at " << i % 80 << "," << i / 80;
    ASSERT_EQ(got.attr, attr[i]) << "attribute at " << i % 80 << "," << i / 80;
  }
  EXPECT_EQ(viewer::curattr, 7);
}

const std::string esc = "\x1b";

INSTANTIATE_TEST_SUITE_P(
    Text, PaintTable,
    ::testing::Values(
        PaintCase{"EmptyFileLeavesBlack", "", {}},
        PaintCase{"CharactersInAttribute7", "AB", {at(0, 0, 'A'), at(1, 0, 'B')}},
        PaintCase{"LineFeedKeepsTheColumn", "A\nB", {at(0, 0, 'A'), at(1, 1, 'B')}},
        PaintCase{"CarriageReturnKeepsTheRow", "AB\rC", {at(0, 0, 'C'), at(1, 0, 'B')}},
        PaintCase{"EightyThenCrLfLeavesAnEmptyRow", times(80, "x") + "\r\n@",
                  row_of(0, 0, 79, 'x') + std::vector<Cell>{at(0, 2)}},
        PaintCase{"ControlBytesAreGlyphs",
                  "\t\x1a\x07\x08\x00@"s,
                  {at(0, 0, 0x09), at(1, 0, 0x1A), at(2, 0, 0x07), at(3, 0, 0x08), at(4, 0, 0x00),
                   at(5, 0)}},
        PaintCase{"WrapOnTheBottomRowScrolls",
                  times(24, "\n") + times(81, "w"),
                  row_of(23, 0, 79, 'w') + std::vector<Cell>{at(0, 24, 'w')},
                  {24}},
        PaintCase{"LineFeedsPastTheBottomScroll", "top" + times(25, "\n") + "@", {at(3, 24)}, {24}},
        PaintCase{"EightyFiftyHasFiftyRows",
                  times(48, "\n") + "X" + esc + "[B@",
                  {at(0, 48, 'X'), at(1, 49)},
                  {},
                  50},
        PaintCase{"EightyFiftyScrollsAtRow49", times(50, "\n") + "@", {at(0, 49)}, {49}, 50}),
    [](const auto& tp) { return std::string(tp.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Sequences, PaintTable,
    ::testing::Values(
        PaintCase{"EscapePairMovesTwoColumns", esc + "A@", {at(2, 0)}},
        PaintCase{"UpByDefaultOne", "\n\n" + esc + "[A@", {at(0, 1)}},
        PaintCase{"UpZeroIsOne", "\n\n" + esc + "[0A@", {at(0, 1)}},
        PaintCase{"UpStopsAtRow0", times(5, "\n") + esc + "[10A@", {at(0, 0)}},
        PaintCase{"DownToBotlineDoesNotScroll",
                  times(23, "\n") + "X" + esc + "[B@",
                  {at(0, 23, 'X'), at(1, 24)}},
        PaintCase{"DownPastBotlineScrollsTheRest",
                  times(23, "\n") + "X" + esc + "[3B@",
                  {at(0, 21, 'X'), at(1, 24)},
                  {23, 24}},
        PaintCase{"ForwardStopsAt79", esc + "[100C@", {at(79, 0)}},
        PaintCase{"BackStopsAt0", "ABC" + esc + "[100D@", {at(0, 0), at(1, 0, 'B'), at(2, 0, 'C')}},
        PaintCase{"HomeByDefault", "XY" + esc + "[H@", {at(0, 0), at(1, 0, 'Y')}},
        PaintCase{"HomeZeroZero", "XY" + esc + "[0;0H@", {at(0, 0), at(1, 0, 'Y')}},
        PaintCase{"PositionRowOnly", esc + "[5H@", {at(0, 4)}},
        PaintCase{"PositionColumnOnly", esc + "[;10H@", {at(9, 0)}},
        PaintCase{"PositionColumn81Wraps", esc + "[10;81H@", {at(0, 10)}},
        PaintCase{"PositionBelowTheViewStoresOutOfSight", esc + "[30;1H@", {at(0, 29)}},
        PaintCase{"LineFeedOutOfSightScrollsTheView",
                  esc + "[30;1HA\nB",
                  {at(0, 29, 'A'), at(1, 29, 'B')},
                  {24}},
        PaintCase{"EraseDisplay2", "AB\n" + esc + "[2J@", {at(0, 0)}, rows(0, 24)},
        PaintCase{"EraseDisplay2ClearsBotlineRowsOnly",
                  esc + "[30HZ" + esc + "[2J@",
                  {at(0, 0), at(0, 29, 'Z')},
                  rows(0, 24)},
        PaintCase{"EraseDisplayOtherwiseNothing",
                  "A" + esc + "[J" + esc + "[0J" + esc + "[1J@",
                  {at(0, 0, 'A'), at(1, 0)}},
        PaintCase{"EraseLineToZeroBytes",
                  "\n\n\n" + times(79, "x") + "\r" + esc + "[70C" + esc + "[K@",
                  row_of(3, 0, 69, 'x') + std::vector<Cell>{at(70, 3)}},
        PaintCase{"SaveAndRestore",
                  "AB" + esc + "[s\n\n" + esc + "[5C" + esc + "[u@",
                  {at(0, 0, 'A'), at(1, 0, 'B'), at(2, 0)}},
        PaintCase{"UnknownFinalsAreDropped", esc + "[5f" + esc + "[6n" + esc + "[4h@", {at(0, 0)}},
        PaintCase{"PrivateMarkerEndsTheSequence", esc + "[?7h", {at(0, 0, '7'), at(1, 0, 'h')}},
        PaintCase{"LineFeedAsFinalByteIsConsumed", esc + "[1\n@", {at(0, 0)}},
        PaintCase{"EscAsFinalByteIsConsumed",
                  esc + "[1" + esc + "[0m",
                  {at(0, 0, '['), at(1, 0, '0'), at(2, 0, 'm')}},
        PaintCase{"CrAfterEscIsAnEscapePair",
                  "AB" + esc + "\r@",
                  {at(0, 0, 'A'), at(1, 0, 'B'), at(4, 0)}}),
    [](const auto& tp) { return std::string(tp.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Colours, PaintTable,
    ::testing::Values(
        PaintCase{"ForegroundKeepsBackground", esc + "[44m" + esc + "[31m@", {at(0, 0, '@', 0x14)}},
        PaintCase{"BoldRed", esc + "[1;31m@", {at(0, 0, '@', 0x0C)}},
        PaintCase{"ResetThenBlue", esc + "[1m" + esc + "[0;34m@", {at(0, 0, '@', 0x01)}},
        PaintCase{"EmptyResets", esc + "[1;5;31;42m" + esc + "[m@", {at(0, 0, '@', 0x07)}},
        PaintCase{"ReverseIsIgnored", esc + "[7m@", {at(0, 0, '@', 0x07)}},
        PaintCase{"YellowOnBlue", esc + "[0;1;33;44m@", {at(0, 0, '@', 0x1E)}},
        PaintCase{"BlinkingBrownOnBlue", esc + "[5;33;44m@", {at(0, 0, '@', 0x96)}},
        PaintCase{"BoldLastsAcrossSequences", esc + "[1m" + esc + "[32m@", {at(0, 0, '@', 0x0A)}},
        PaintCase{
            "EveryColourMaps",
            esc + "[30;47mA" + esc + "[31;46mB" + esc + "[32;45mC" + esc + "[33;44mD" + esc +
                "[34;43mE" + esc + "[35;42mF" + esc + "[36;41mG" + esc + "[37;40mH",
            {at(0, 0, 'A', 0x70), at(1, 0, 'B', 0x34), at(2, 0, 'C', 0x52), at(3, 0, 'D', 0x16),
             at(4, 0, 'E', 0x61), at(5, 0, 'F', 0x25), at(6, 0, 'G', 0x43), at(7, 0, 'H', 0x07)}},
        PaintCase{"MonochromeIgnoresRendition",
                  esc + "[1;5;31;44mA" + esc + "[0mB",
                  {at(0, 0, 'A'), at(1, 0, 'B')},
                  {},
                  25,
                  true},
        PaintCase{"MonochromeStillMoves", esc + "[3C" + esc + "[1;31m@", {at(3, 0)}, {}, 25, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Parameters past what the tables hold, cut-off sequences and positions far out of range.
INSTANTIATE_TEST_SUITE_P(
    Limits, PaintTable,
    ::testing::Values(
        PaintCase{
            "FifteenthParameterActs", esc + "[" + times(14, "0;") + "31m@", {at(0, 0, '@', 0x04)}},
        PaintCase{"SixteenthParameterIsIgnored",
                  esc + "[" + times(15, "0;") + "31m@",
                  {at(0, 0, '@', 0x07)}},
        PaintCase{"FortiethDigitCounts", esc + "[" + times(39, "0") + "5H@", {at(0, 4)}},
        PaintCase{"DigitsPast40AreIgnored", esc + "[" + times(40, "0") + "5H@", {at(0, 0)}},
        PaintCase{"LowSixteenBitsOfTheNumber", esc + "[65541H@", {at(0, 4)}},
        PaintCase{"CutOffSequenceIsDropped", "AB" + esc + "[3", {at(0, 0, 'A'), at(1, 0, 'B')}},
        PaintCase{"CutOffIntroducerIsDropped", "AB" + esc + "[", {at(0, 0, 'A'), at(1, 0, 'B')}},
        PaintCase{"LoneEscAtTheEndIsDropped", "AB" + esc, {at(0, 0, 'A'), at(1, 0, 'B')}},
        PaintCase{"RowPast50StopsAtRow49", esc + "[99;5H@", {at(4, 49)}},
        PaintCase{"ColumnPast80WrapsFromRow49", esc + "[99;99H@", {at(0, 49)}, {24}},
        PaintCase{"NegativePositionStopsAtHome", "\n\n" + esc + "[40000;40000H@", {at(0, 0)}},
        PaintCase{"UpByANegativeCountMovesDown", esc + "[65535A@", {at(0, 1)}},
        PaintCase{"UpFarPastTheRegionStopsAtRow49", esc + "[40000A@", {at(0, 49)}},
        PaintCase{"ForwardByANegativeCountStopsAtColumn0",
                  "AB" + esc + "[32768C@",
                  {at(0, 0), at(1, 0, 'B')}},
        PaintCase{"BackByANegativeCountMovesForward", esc + "[65535D@", {at(1, 0)}},
        PaintCase{
            "BackByMostNegativeStopsAtColumn0", "AB" + esc + "[32768D@", {at(0, 0), at(1, 0, 'B')}},
        PaintCase{"DownByTheLargestCountBlanksTheView",
                  "top" + esc + "[32767B@",
                  {at(3, 24)},
                  rows(0, 24)},
        PaintCase{"DownByACountThatWrapsNegativeStopsAtRow0", "\n" + esc + "[65000B@", {at(0, 0)}},
        PaintCase{"DownByMoreThan255RowsBlanksTheView",
                  "top" + esc + "[315B@",
                  {at(3, 49)},
                  rows(0, 49),
                  50},
        PaintCase{"RestoreOfAnOutOfRangeSave",
                  esc + "[70;90H" + esc + "[s" + esc + "[H" + esc + "[u@",
                  {at(0, 49)},
                  {24}}),
    [](const auto& tp) { return std::string(tp.param.name); });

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
  const int f = pc::dos::open_read("art.ans");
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
  pc::dos::close(f);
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
