// The viewer from its entry: the scan, the title and list, the navigation keys, the options,
// viewing files, the closing screen and the ends of the program.
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pc/keys.h"
#include "viewer_fixture.h"

namespace viewer_test {
namespace {

// The zero padding makes name order equal to number order, F009 before F010, so file i is expected
// as entry i of the list. That holds for three digits, up to 999.
std::string numbered(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%03d.ANS", i);
  return name;
}

// Window position p's field: its first cell.
int field_x(int p) {
  // Positions 0 to 5 run down the left column and 6 to 11 down the right one, so position 7 is at
  // column 65, row 19.
  return p < 6 ? 1 : 65;
}
int field_y(int p) {
  return 18 + p % 6;
}

// The viewer runs from start to end inside run(), so a test acts through the host's callbacks
// while the program waits. What the list shows is read back from the screen cells, and a check on
// a passing screen must be made, or its cells copied, inside a step, because the closing screen
// replaces it.
class MainTest : public ViewerTest {
 public:
  void make_files(int n) {
    // The content carries the file's number, so the text drawn after Enter proves which entry was
    // opened.
    for (int i = 0; i < n; ++i) dir.write(numbered(i), "file " + std::to_string(i));
  }

  // The list of the title screen is showing (not a file, not the bar).
  static bool on_list() {
    // Two cells of the title picture's lines serve as its mark. The pause bar is ruled out as
    // well, since a wait at the bar needs a different answer from a wait on the list.
    return pc::machine().video.mode() == pc::mode_text80x25 && active_page() == 0 &&
           cell(0, 17).ch == 0xC4 && cell(79, 24).ch == 0xC4 && cell(79, 24).attr == 0x0F &&
           !bar_on(24);
  }
  // The entry shown at window position p (from its name), or -1 when the field is empty.
  static int entry_at(int p) {
    // The leading space in the format skips the padding of a right-aligned name, and %d reads
    // decimal in spite of leading zeros: "    F010.ANS" gives 10. An empty field matches nothing
    // and leaves -1.
    std::string s = text(field_y(p), field_x(p) + 1, field_x(p) + 12);
    int n = -1;
    return std::sscanf(s.c_str(), " F%d", &n) == 1 ? n : -1;
  }
  // s is the index of the selected entry and t that of the entry at window position 0, both
  // counted from 0 in the whole list.
  struct Selection {
    int s, t;
    bool operator==(const Selection&) const = default;
  };
  static Selection selection() {
    // Works from the screen alone: with F118 at position 0 and the 0x70 attribute at position 11,
    // the result is {129, 118}. The names must come from numbered() or have its form, or entry_at
    // cannot read the top.
    const int t = entry_at(0);
    for (int p = 0; p < 12; ++p)
      if (cell(field_x(p), field_y(p)).attr == 0x70) return {t + p, t};
    // No field is highlighted.
    return {-1, t};
  }

  // Runs the viewer; each time it waits on the list the next step acts (pressing keys), and
  // when the steps are spent Esc ends it. Returns the exit status. The pause bar is answered with a
  // space.
  int run(std::vector<std::function<void()>> steps, void (*entry)() = viewer::main) {
    std::size_t next = 0;
    host.on_wait = [&] {
      // The bar is on the last row of the current mode, which is row 49 and not 24 while a file is
      // shown in 80x50.
      if (bar_on(pc::machine().video.rows() - 1)) {
        ++bars;
        // Kept as the start for timing what follows the answer, such as the wipe back to the list.
        bar_answered = now();
        host.press(pc::key::space);
        return;
      }
      // A wait that is neither at the bar nor on the list gets no key here, and the status check
      // after the run reports it.
      if (!on_list()) return;
      // A step that presses nothing only looks: the next one acts.
      while (host.script_left() == 0 && pc::machine().keyboard.queued() == 0) {
        // Keys still pending from an earlier step hold back the next one, so a step that presses
        // several keys has them all taken before its successor looks. The loop ends because Esc is
        // pressed once the steps are spent.
        if (next < steps.size())
          steps[next++]();
        else
          host.press(pc::key::esc);
      }
    };
    const int status = dos::run(entry, host, "viewer");
    // The callback refers to next and steps, which die when this function returns.
    host.on_wait = nullptr;
    // Fewer steps than given means that the viewer ended early, and the checks in the remaining
    // steps would have been passed over silently.
    EXPECT_EQ(next, steps.size()) << "every step ran";
    EXPECT_NE(status, dos::host_error_status) << "the run ended on a wait nothing answered";
    // A test with its own entry may expect another status, so it checks the returned value itself.
    if (entry == viewer::main) {
      EXPECT_EQ(status, 0) << "a list ends with Esc and status 0";
    }
    return status;
  }

  // Counts the pause bars answered, which tells a test how many times a viewed file reached its
  // pause.
  int bars = 0;
  std::chrono::nanoseconds bar_answered{};
};

TEST_F(MainTest, NoFilesClearsTheScreenAndSaysSoWhereTheCursorWas) {
  dir.write("README.TXT", "x");
  // A directory whose name fits the pattern must not count as a file to view.
  std::filesystem::create_directory("DIR.ANS");
  const int status = run({}, [] {
    // Bytes 0040:0050 and 0040:0051 of the BIOS data area hold the column and row of page 0's
    // cursor, so the viewer starts with it at column 5, row 3.
    pc::far(0x40, 0x50)[0] = 5;
    pc::far(0x40, 0x50)[1] = 3;
    // Fills the 80x25 text page with a visible character and colour, so that a cell the viewer
    // fails to clear shows up below.
    std::memset(pc::far(0xB800, 0), 0x41, 4000);
    viewer::main();
  });
  EXPECT_EQ(status, viewer::exit_nofiles);
  const std::string msg = "ViewerError0001: *.ANS not found!";
  EXPECT_EQ(text(3, 5, 4 + static_cast<int>(msg.size())), msg);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      // The message has 33 characters, so it covers columns 5 to 37 and leaves the cursor at
      // column 38.
      const bool in_msg = y == 3 && x >= 5 && x < 5 + static_cast<int>(msg.size());
      ASSERT_EQ(cell(x, y).attr, in_msg ? 0x0F : 0x07) << x << "," << y;
      if (!in_msg) {
        ASSERT_EQ(cell(x, y).ch, ' ') << x << "," << y;
      }
    }
  EXPECT_EQ(cursor(), std::make_pair(5 + static_cast<int>(msg.size()), 3));
  EXPECT_EQ(now(), 0ms) << "no title, no closing screen";
}

TEST_F(MainTest, TheTitleComesUpWithTheListAndTheFirstEntrySelected) {
  make_files(3);
  std::vector<std::uint8_t> title;
  std::chrono::nanoseconds shown{};
  const int status = run({[&] {
    title.assign(page(), page() + 4000);
    shown = now();
  }});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shown, 2400ms) << "the wipe at start, 160 frames of 15 ms";
  ASSERT_EQ(title.size(), 4000u);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      const int i = (y * 80 + x) * 2;
      // Three files fill positions 0 to 2, that is rows 18 to 20, columns 1 to 14. The empty
      // fields are still compared with the picture.
      const bool field = y >= 18 && y <= 20 && x >= 1 && x <= 14;
      if (field) continue;
      ASSERT_EQ(title[i], viewer::image[i]) << x << "," << y;
      ASSERT_EQ(title[i + 1], viewer::image[i + 1]) << x << "," << y;
    }
  // Puts the saved title back in video memory, where text() and cell() read, since the closing
  // screen has replaced it by now.
  std::memcpy(page(), title.data(), 4000);
  EXPECT_EQ(text(18, 1, 14), "     F000.ANS ");
  EXPECT_EQ(text(19, 1, 14), "     F001.ANS ");
  EXPECT_EQ(text(20, 1, 14), "     F002.ANS ");
  EXPECT_EQ(cell(1, 18).attr, 0x70);
  EXPECT_EQ(cell(14, 19).attr, 0x07);
  EXPECT_EQ(cell(5, 20).attr, 0x08);
}

TEST_F(MainTest, FieldsShowShortNamesPaddedAndLongNamesCut) {
  for (int i = 1; i <= 7; ++i) dir.write(std::to_string(i) + ".ANS", "x");
  dir.write("8-a-name-much-longer-than-twelve.ans", "long name drawn");
  std::vector<std::uint8_t> cells;
  // Up from entry 0 wraps to entry 7, which is position 7: the right column, row 19.
  run({[&] { host.press(pc::key::up); },  // to the last entry, the long name
       [&] {
         EXPECT_EQ(text(18, 1, 14), "        1.ANS ");
         EXPECT_EQ(text(18, 65, 78), " 7.ANS        ");
         EXPECT_EQ(text(19, 65, 78), " 8-a-name-muc ");
         for (int x = 65; x <= 78; ++x) EXPECT_EQ(cell(x, 19).attr, 0x70) << "all of the field";
         for (int x = 65; x <= 78; ++x) EXPECT_EQ(cell(x, 18).attr, 0x0F);
         // The name in the field is cut to 12 characters, but Enter must still open the file. The
         // empty step after it passes only if the list comes back.
         host.press(pc::key::enter);
       },
       [&] {}});
  EXPECT_EQ(bars, 1);
}

TEST_F(MainTest, ControlBytesInNamesShowAsTheirGlyphs) {
  // A host name may hold what no DOS name could: FF, LF, CR, BS, Esc. They show, they do not
  // clear, scroll or move anything on the title screen.
  dir.write(
      "A\x0c"
      "B.ANS",
      "x");
  dir.write("C\nD.ANS", "x");
  dir.write(
      "E\r\b\x1b"
      "F.ANS",
      "x");
  run({[&] {
    EXPECT_EQ(text(18, 1, 14),
              "      A\x0c"
              "B.ANS ");
    EXPECT_EQ(text(19, 1, 14), "      C\nD.ANS ");
    EXPECT_EQ(text(20, 1, 14),
              "    E\r\b\x1b"
              "F.ANS ");
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 80; ++x) {
        if (y >= 18 && y <= 20 && x >= 1 && x <= 14) continue;
        const int i = (y * 80 + x) * 2;
        ASSERT_EQ(page()[i], viewer::image[i]) << x << "," << y;
      }
  }});
}

TEST_F(MainTest, ALongNameOpens) {
  dir.write("a-name-much-longer-than-twelve.ans", "drawn from the long name");
  std::string drawn;
  // run() takes over on_wait, so the drawing is sampled from on_delay. The first sample with the
  // bar up is kept, because by then the file is drawn and the list has not come back.
  host.on_delay = [&](std::chrono::nanoseconds) {
    if (bar_on(24) && drawn.empty()) drawn = text(0, 0, 23);
  };
  run({[&] { host.press(pc::key::enter); }, [&] {}});
  EXPECT_EQ(drawn, "drawn from the long name");
}

TEST_F(MainTest, MoreThan128FilesAreAllListedAndReachable) {
  make_files(130);
  std::string drawn;
  host.on_delay = [&](std::chrono::nanoseconds) {
    if (bar_on(24) && drawn.empty()) drawn = text(0, 0, 7);
  };
  run({[&] { host.press(pc::key::end); },
       [&] {
         // End selects entry 129 and puts it at the bottom of the 12-entry window, so the top is
         // 129 - 11 = 118.
         EXPECT_EQ(selection(), (Selection{129, 118}));
         EXPECT_EQ(entry_at(11), 129);
         host.press(pc::key::enter);
       },
       [&] {}});
  EXPECT_EQ(viewer::numf, 130);
  EXPECT_EQ(drawn, "file 129");
}

TEST_F(MainTest, TenThousandFilesAreAllListedWithinTheHeap) {
  // Each entry takes what its name needs, so the list of a big folder fits what DOS leaves.
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    // Five digits keep name order equal to number order for all 10000 files, which three would
    // not.
    std::snprintf(name, sizeof name, "F%05d.ANS", i);
    dir.write(name, "file " + std::to_string(i));
  }
  std::string drawn;
  host.on_delay = [&](std::chrono::nanoseconds) {
    if (bar_on(24) && drawn.empty()) drawn = text(0, 0, 8);
  };
  run({[&] { host.press(pc::key::end); },
       [&] {
         EXPECT_EQ(selection(), (Selection{9999, 9988}));
         host.press(pc::key::enter);
       },
       [&] {}});
  EXPECT_EQ(viewer::numf, 10000);
  EXPECT_EQ(drawn, "file 9999");
  EXPECT_LE(dos::heap().in_use(), dos::Heap::default_budget);
}

TEST_F(MainTest, NoMemoryForTheListEndsWithTheMessage) {
  make_files(3);
  const int status = run({}, [] {
    // Forty bytes are too few for the list of three files, whose names alone take 27.
    dos::heap().set_budget(40);
    viewer::main();
  });
  EXPECT_EQ(status, 255);
  // Three records and the three names behind them, each with its NUL.
  const std::string want = "Unable to allocate memory: (x" +
                           std::to_string(3 * sizeof(viewer::filerec) + 3 * 9) + " bytes)";
  EXPECT_EQ(text(0, 0, static_cast<int>(want.size()) - 1), want);
}

TEST_F(MainTest, EscShowsTheClosingScreenAndEndsWithStatus0) {
  make_files(2);
  const int status = run({[&] { host.press(pc::key::down); }});
  EXPECT_EQ(status, 0);
  // Copied first, because closedown() below draws over the same page.
  std::vector<std::uint8_t> closing(page(), page() + 4000);
  // Down draws the field of entry 1 at columns 1 to 14 of row 19, so the cursor stands just after
  // it.
  EXPECT_EQ(cursor(), std::make_pair(15, 19)) << "where the list's last field left it";
  EXPECT_EQ(pc::machine().video.mode(), pc::mode_text80x25);
  viewer::closedown();  // the closing screen does not depend on what was under it
  EXPECT_EQ(std::memcmp(closing.data(), page(), 4000), 0);
  EXPECT_EQ(text(0, 0, 79), std::string(80, ' '));
}

TEST_F(MainTest, AfterAViewTheListComesBackAsItWasAndKeysGoOn) {
  make_files(14);
  std::vector<std::uint8_t> before;
  run({[&] { host.press(pc::key::end); },
       [&] {
         host.press(pc::key::f1);
         host.press(pc::key::f2);
         host.press(pc::key::up);
       },
       [&] {
         // Saved after F1 and F2 have acted, so the screen that comes back must also show their
         // changes and not a fresh title.
         before.assign(page(), page() + 4000);
         host.press(pc::key::enter);
       },
       [&] {
         EXPECT_EQ(std::memcmp(before.data(), page(), 4000), 0);
         EXPECT_EQ(now() - bar_answered, 1600ms) << "the wipe back after the file";
         host.press(pc::key::up);
       },
       [&] {
         // End on 14 files gives entry 13 with top 2. One Up before the view and one after it lead
         // to 11, inside the same window.
         EXPECT_EQ(selection(), (Selection{11, 2}));
       }});
  EXPECT_EQ(bars, 1);
}

TEST_F(MainTest, TheOptionsActOnTheNextFileAndTheirWordsStay) {
  dir.write("ART.ANS", "\x1b[1;31mred");
  std::uint8_t mode = 0;
  std::uint8_t attr = 0;
  // The list is back in 80x25 when the next step runs, so the mode and colour are caught while the
  // file is still shown. A mode of 0 means not sampled yet.
  host.on_delay = [&](std::chrono::nanoseconds) {
    if (mode == 0 && bar_on(pc::machine().video.rows() - 1)) {
      mode = pc::machine().video.mode();
      attr = cell(0, 0).attr;
    }
  };
  run({[&] {
         // F3 goes in three times, on, off and on again, so its option must end up on.
         for (auto k :
              {pc::key::f1, pc::key::f2, pc::key::f3, pc::key::f10, pc::key::f3, pc::key::f3})
           host.press(k);
       },
       [&] {
         // Three options are on, one for each of the low bits: 1 + 2 + 4. The delay is a level
         // kept apart in msdelay.
         EXPECT_EQ(viewer::status, 7);
         EXPECT_EQ(viewer::msdelay, 1);
         host.press(pc::key::enter);
       },
       [&] {
         EXPECT_EQ(text(16, 20, 24), "PAUSE");
         EXPECT_EQ(text(16, 29, 33), "delay");
         EXPECT_EQ(cell(29, 16).attr, 0x08);
         EXPECT_EQ(text(16, 38, 42), "80x50");
         EXPECT_EQ(text(16, 47, 56), "MONOCHROME");
       }});
  EXPECT_EQ(mode, pc::mode_text80x50);
  EXPECT_EQ(attr, 0x07) << "monochrome: the colour sequence had no effect";
}

TEST_F(MainTest, KeysThatTheTablesDoNotNameDoNothing) {
  make_files(20);
  std::vector<std::uint8_t> before;
  // Moving to entry 1 first means that a key which wrongly went back to the start would be
  // noticed.
  std::vector<std::function<void()>> steps = {[&] { host.press(pc::key::down); }};
  for (std::uint16_t k :
       {pc::key::from_ascii('a'), pc::key::f4, pc::key::page_down, pc::key::insert, pc::key::tab,
        pc::key::f12, pc::key::del, pc::key::from_ascii(' '), pc::key::backspace}) {
    // Each step checks the effect of the key pressed by the step before it, then saves the screen
    // and presses its own. k is captured by value because the loop variable is gone when the step
    // runs.
    steps.push_back([&, k] {
      if (!before.empty()) {
        EXPECT_EQ(std::memcmp(before.data(), page(), 4000), 0);
      }
      before.assign(page(), page() + 4000);
      host.press(k);
    });
  }
  // The last key of the list has no later key step to check it, so this one does.
  steps.push_back([&] {
    EXPECT_EQ(std::memcmp(before.data(), page(), 4000), 0);
    EXPECT_EQ(selection(), (Selection{1, 0}));
  });
  EXPECT_EQ(run(steps), 0);
}

// The navigation keys: from selection s with top t on a list of n files, a key gives s and t,
// redrawing the whole window or only the fields of the old and the new selection.
struct NavCase {
  int n;
  int s, t;
  std::uint16_t key;
  int want_s, want_t;
  bool full;
};

std::string key_name(std::uint16_t k) {
  switch (k) {
    case pc::key::home:
      return "Home";
    case pc::key::end:
      return "End";
    case pc::key::up:
      return "Up";
    case pc::key::down:
      return "Down";
    case pc::key::left:
      return "Left";
    case pc::key::right:
      return "Right";
    // Names must differ between cases, so a second key without a name of its own here could
    // collide on the same n, s and t.
    default:
      return "Key";
  }
}

class Navigation : public MainTest, public ::testing::WithParamInterface<NavCase> {};

TEST_P(Navigation, MovesTheSelectionAndTheWindow) {
  const NavCase c = GetParam();
  make_files(c.n);
  // Both hold window positions, 0 to 11, not entry indexes.
  std::set<int> poisoned, redrawn;
  Selection got{-2, -2};
  run({[&] {
         // From (0, 0): down to the bottom of the wanted window, then up to the selection.
         const int downs = c.t == 0 ? c.s : c.t + 11;
         // Going down to entry t + 11 scrolls the top to t, and going up inside the window leaves
         // it there. For s = 10, t = 5 that is 16 downs, then 6 ups.
         for (int i = 0; i < downs; ++i) host.press(pc::key::down);
         for (int i = 0; i < downs - c.s; ++i) host.press(pc::key::up);
       },
       [&] {
         ASSERT_EQ(selection(), (Selection{c.s, c.t})) << "the start state";
         for (int p = 0; p < 12 && c.t + p < c.n; ++p) {
           // A mark in the field's first cell disappears when the field is redrawn. Its attribute
           // is kept and the name starts further right, so selection() still reads the window
           // correctly.
           put(field_x(p), field_y(p), 0x01, cell(field_x(p), field_y(p)).attr);
           poisoned.insert(p);
         }
         host.press(c.key);
       },
       [&] {
         got = selection();
         for (int p : poisoned)
           if (cell(field_x(p), field_y(p)).ch != 0x01) redrawn.insert(p);
       }});
  EXPECT_EQ(got, (Selection{c.want_s, c.want_t}));
  if (c.full) {
    EXPECT_EQ(redrawn, poisoned) << "the whole window";
  } else {
    // From 10 to 16 with top 5, positions 5 and 11 must be redrawn. If the selection stays, the
    // two values fall together and the set holds that one field, which must still be redrawn.
    EXPECT_EQ(redrawn, (std::set<int>{c.s - c.t, c.want_s - c.t})) << "two fields at most";
  }
}

using K = std::uint16_t;
constexpr K home = pc::key::home, end = pc::key::end, up = pc::key::up, down = pc::key::down,
            left = pc::key::left, right = pc::key::right;

// Right from the left column adds 6 and Left from the right column takes 6 away. Going outward
// lands in the other column a row off: Left from 8 with top 5 gives 13, Right from 13 gives 8. A
// target beyond the list leaves the selection alone. At the window's first and last positions,
// Left and Right act as Up and Down, so Right from 16 with top 5 gives 17 with top 6.
INSTANTIATE_TEST_SUITE_P(
    Keys, Navigation,
    ::testing::Values(
        // One file: every key leaves it selected.
        NavCase{1, 0, 0, up, 0, 0, false}, NavCase{1, 0, 0, down, 0, 0, false},
        NavCase{1, 0, 0, home, 0, 0, false}, NavCase{1, 0, 0, end, 0, 0, false},
        NavCase{1, 0, 0, left, 0, 0, false}, NavCase{1, 0, 0, right, 0, 0, false},
        // Five files in the left column.
        NavCase{5, 0, 0, right, 0, 0, false}, NavCase{5, 2, 0, left, 2, 0, false},
        NavCase{5, 4, 0, left, 4, 0, false}, NavCase{5, 0, 0, left, 4, 0, false},
        NavCase{5, 4, 0, down, 0, 0, false}, NavCase{5, 0, 0, up, 4, 0, false},
        NavCase{5, 2, 0, end, 4, 0, false}, NavCase{5, 3, 0, home, 0, 0, false},
        // Eight: the right column is partly filled.
        NavCase{8, 1, 0, right, 7, 0, false}, NavCase{8, 2, 0, right, 2, 0, false},
        NavCase{8, 2, 0, left, 7, 0, false}, NavCase{8, 3, 0, left, 3, 0, false},
        NavCase{8, 7, 0, left, 1, 0, false}, NavCase{8, 6, 0, right, 1, 0, false},
        // Exactly twelve: the window never scrolls.
        NavCase{12, 0, 0, end, 11, 0, false}, NavCase{12, 11, 0, down, 0, 0, false},
        NavCase{12, 0, 0, up, 11, 0, false}, NavCase{12, 11, 0, right, 0, 0, false},
        NavCase{12, 5, 0, right, 11, 0, false}, NavCase{12, 8, 0, right, 3, 0, false},
        NavCase{12, 3, 0, left, 8, 0, false}, NavCase{12, 9, 0, left, 3, 0, false},
        NavCase{12, 6, 0, left, 0, 0, false}, NavCase{12, 10, 0, right, 5, 0, false},
        // Thirteen: one entry beyond the window.
        NavCase{13, 0, 0, end, 12, 1, true}, NavCase{13, 12, 1, down, 0, 0, true},
        NavCase{13, 0, 0, up, 12, 1, true}, NavCase{13, 11, 0, down, 12, 1, true},
        NavCase{13, 1, 1, up, 0, 0, true}, NavCase{13, 11, 0, right, 12, 1, true},
        NavCase{13, 12, 1, right, 0, 0, true}, NavCase{13, 1, 1, left, 0, 0, true},
        NavCase{13, 12, 1, home, 0, 0, true}, NavCase{13, 5, 1, up, 4, 1, false},
        NavCase{13, 0, 0, left, 12, 1, true}, NavCase{13, 12, 1, end, 12, 1, false},
        // Forty: the window inside the list.
        NavCase{40, 5, 5, left, 4, 4, true}, NavCase{40, 16, 5, right, 17, 6, true},
        NavCase{40, 10, 5, right, 16, 5, false}, NavCase{40, 8, 5, left, 13, 5, false},
        NavCase{40, 14, 5, left, 8, 5, false}, NavCase{40, 13, 5, right, 8, 5, false},
        NavCase{40, 0, 0, end, 39, 28, true}, NavCase{40, 39, 28, down, 0, 0, true},
        NavCase{40, 0, 0, up, 39, 28, true}, NavCase{40, 0, 0, left, 39, 28, true},
        NavCase{40, 39, 28, right, 0, 0, true}, NavCase{40, 20, 10, down, 21, 10, false},
        NavCase{40, 21, 10, down, 22, 11, true}, NavCase{40, 10, 10, up, 9, 9, true},
        NavCase{40, 33, 28, left, 38, 28, false},
        // More than 128.
        NavCase{130, 0, 0, end, 129, 118, true}, NavCase{130, 0, 0, up, 129, 118, true},
        NavCase{130, 127, 116, down, 128, 117, true}, NavCase{130, 129, 118, right, 0, 0, true},
        NavCase{130, 128, 118, right, 123, 118, false},
        NavCase{130, 118, 118, left, 117, 117, true}),
    [](const auto& tp) {
      // The name is built from the key and the start state, such as Right_n40_s16_t5. Two rows
      // with the same key, n, s and t would get the same name, which GoogleTest does not accept.
      const NavCase& c = tp.param;
      return key_name(c.key) + "_n" + std::to_string(c.n) + "_s" + std::to_string(c.s) + "_t" +
             std::to_string(c.t);
    });

}  // namespace
}  // namespace viewer_test
