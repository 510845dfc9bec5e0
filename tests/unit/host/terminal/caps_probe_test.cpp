// What the terminal can do: from its environment, and from its answers to the probe.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/terminal/terminal_caps.h"
#include "host/terminal/terminal_probe.h"

namespace {

using host::ColorMode;

// The lookup holds a pointer to this Env and returns text owned by its map, so the Env must
// outlive both. A temporary Env serves only within the full expression that makes it. An unset
// variable gives null, which differs from one set to an empty string.
struct Env {
  std::map<std::string, std::string> vars;
  host::EnvLookup lookup() const {
    return [this](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  }
};

// The pairs show which variable decides. The same TERM gives direct colour with VTE_VERSION 7200
// but 256 colours with 3405, and TERM=linux keeps its bold 16 colours even when COLORTERM claims
// truecolor. With no variables at all the result is plain 16 colours.
TEST(TerminalCaps, ColourDepthFromTheEnvironment) {
  const struct {
    Env env;
    host::ColorMode colors;
  } cases[] = {
      {{{{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}}, host::ColorMode::direct},
      {{{{"TERM", "xterm"}, {"COLORTERM", "24bit"}}}, host::ColorMode::direct},
      {{{{"TERM", "xterm-kitty"}}}, host::ColorMode::direct},
      {{{{"TERM", "foot"}}}, host::ColorMode::direct},
      {{{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7200"}}}, host::ColorMode::direct},
      {{{{"TERM", "xterm-256color"}, {"VTE_VERSION", "3405"}}}, host::ColorMode::indexed256},
      {{{{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "230800"}}}, host::ColorMode::direct},
      {{{{"TERM", "tmux-256color"}, {"TERM_PROGRAM", "tmux"}}}, host::ColorMode::direct},
      {{{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}}}, host::ColorMode::direct},
      {{{{"TERM", "xterm-256color"}}}, host::ColorMode::indexed256},
      {{{{"TERM", "screen-256color"}}}, host::ColorMode::indexed256},
      {{{{"TERM", "xterm"}}}, host::ColorMode::ansi16},
      {{{{"TERM", "vt220"}}}, host::ColorMode::ansi16},
      {{{{"TERM", "rxvt"}}}, host::ColorMode::ansi16},
      {{{}}, host::ColorMode::ansi16},
      {{{{"TERM", "linux"}, {"COLORTERM", "truecolor"}}}, host::ColorMode::ansi16_bold},
  };
  for (const auto& c : cases) {
    std::string text;
    // Names the variables of the failing case, as the table's rows have no titles.
    for (const auto& [k, v] : c.env.vars) text += k + "=" + v + " ";
    EXPECT_EQ(host::caps_from_env(c.env.lookup()).colors, c.colors) << text;
  }
}

TEST(TerminalCaps, TheLinuxConsoleHasNoCursorShapeSequence) {
  const Env linux_console{{{"TERM", "linux"}}};
  const host::TerminalCaps caps = host::caps_from_env(linux_console.lookup());
  EXPECT_TRUE(caps.linux_console);
  EXPECT_FALSE(caps.cursor_shape);
  const Env xterm{{{"TERM", "xterm-256color"}}};
  EXPECT_TRUE(host::caps_from_env(xterm.lookup()).cursor_shape);
}

TEST(TerminalCaps, ITerm2ShowsPixelsByItsOwnProtocol) {
  const Env env{{{"TERM", "xterm-256color"}, {"LC_TERMINAL", "iTerm2"}}};
  EXPECT_EQ(host::caps_from_env(env.lookup()).pixels, host::PixelMode::iterm2);
}

// Either TERM or KITTY_WINDOW_ID is enough to know kitty, the second for a TERM that names another
// terminal. Ghostty must stay without frame edits.
TEST(TerminalCaps, OnlyKittyItselfIsGivenFrameEdits) {
  EXPECT_TRUE(host::caps_from_env(Env{{{"TERM", "xterm-kitty"}}}.lookup()).kitty_frame_edits);
  EXPECT_TRUE(
      host::caps_from_env(Env{{{"TERM", "xterm-256color"}, {"KITTY_WINDOW_ID", "1"}}}.lookup())
          .kitty_frame_edits);
  EXPECT_FALSE(host::caps_from_env(Env{{{"TERM", "xterm-ghostty"}}}.lookup()).kitty_frame_edits);
}

// Terminals answer in the order they are asked, and the device attributes query (Esc [ c) is one
// that nearly all answer. Put last, its reply tells that no more are to come. The Linux console
// gets that query alone.
TEST(Probe, TheLinuxConsoleIsAskedOnlyWhatItUnderstands) {
  const std::string all = host::probe_queries(false);
  const std::string linux_console = host::probe_queries(true);
  EXPECT_TRUE(all.ends_with("\x1B[c"));
  EXPECT_TRUE(linux_console.ends_with("\x1B[c"));
  EXPECT_NE(all.find("\x1B_G"), std::string::npos);
  EXPECT_EQ(linux_console, "\x1B[c");
}

// Feeds the answers one byte at a time, as a slow line would bring them.
host::ProbeReader read_bytewise(const std::string& answers) {
  // Splits inside every escape sequence, so the reader has to carry its state from one feed to the
  // next.
  host::ProbeReader reader;
  for (const char c : answers) reader.feed(std::string_view(&c, 1));
  return reader;
}

// The cursor report counts from 1 and the answers from 0, so 12;5 becomes row 11, column 4. The
// size report gives the height first: 600, then 1000. In the mode report, 2 means known but
// switched off, which still counts as having synchronized updates. The 4 among the device
// attributes stands for sixel.
TEST(Probe, ReadsEveryAnswer) {
  const std::string answers =
      "\x1B[12;5R"           // cursor on row 12, column 5
      "\x1B[?2026;2$y"       // synchronized update known, reset
      "\x1B_Gi=31;OK\x1B\\"  // kitty graphics
      "\x1B[4;600;1000t"     // text area 1000 × 600 pixels
      "\x1B[?62;4;6;22c";    // DA1 with sixel
  for (const bool bytewise : {false, true}) {
    host::ProbeReader reader;
    if (bytewise)
      reader = read_bytewise(answers);
    else
      reader.feed(answers);
    EXPECT_TRUE(reader.done());
    const host::ProbeAnswers& a = reader.answers();
    ASSERT_TRUE(a.cursor.has_value());
    EXPECT_EQ(a.cursor->row, 11);
    EXPECT_EQ(a.cursor->column, 4);
    EXPECT_EQ(a.synchronized_update, true);
    EXPECT_TRUE(a.kitty_graphics);
    EXPECT_TRUE(a.sixel);
    EXPECT_EQ(a.text_width_px, 1000);
    EXPECT_EQ(a.text_height_px, 600);
    // Every reply must be taken out of the input; whatever stayed would reach the program as typed
    // keys.
    EXPECT_EQ(reader.take_keys(), "");
  }
}

TEST(Probe, AnswersOfATerminalThatHasLittle) {
  host::ProbeReader reader;
  reader.feed("\x1B[1;1R\x1B[?2026;0$y\x1B[?1;2c");
  EXPECT_TRUE(reader.done());
  const host::ProbeAnswers& a = reader.answers();
  // A report of 0 means the mode is unknown to the terminal. The expected value is an engaged
  // false, not an empty optional: the terminal did answer.
  EXPECT_EQ(a.synchronized_update, false);
  EXPECT_FALSE(a.sixel);
  EXPECT_FALSE(a.kitty_graphics);
  EXPECT_EQ(a.cursor->row, 0);
}

TEST(Probe, KeysTypedMeanwhileAreKeptInOrder) {
  // (An unfinished sequence at the end stays with the filter, to be ended by what comes.)
  host::ProbeReader reader;
  // Taken apart: "ab" is typed, Esc [ A is the up key, Esc [ 5;9R is the cursor's reply, then come
  // c and Esc x, the attributes reply, and an unfinished Esc [. The keys come out as typed with
  // the two replies removed.
  reader.feed(
      "ab\x1B[A\x1B[5;9Rc\x1B"
      "x"
      "\x1B[?6c\x1B[");
  EXPECT_TRUE(reader.done());
  EXPECT_EQ(reader.answers().cursor->row, 4);
  EXPECT_EQ(reader.take_keys(), "ab\x1B[Ac\x1Bx");
}

// The sets differ in what is missing as well as in how replies end: with Esc \, with BEL, or with
// a bare Esc that another sequence follows. Mode report 4 means permanently off, so it counts as
// no synchronized update, unlike the 2 of a mode that can be switched on.
TEST(Probe, EachTerminalsOwnAnswers) {
  // As each answered the host's questions under Xvfb: rxvt-unicode 9.30 ends its colour reply
  // with a bare Esc, right before its next reply.
  const struct {
    const char* terminal;
    std::string answers;
    bool sync, palette;
  } cases[] = {
      {"rxvt-unicode",
       "\x1B[1;1R\x1B[?2026;0$y\x1B[4;316;496t\x1B]4;1;rgb:cdcd/0000/0000\x1B\x1B[?1;2c", false,
       true},
      {"alacritty", "\x1B[1;1R\x1B[4;588;792t\x1B]4;1;rgb:cccc/6666/6666\x1B\\\x1B[?6c", false,
       true},
      {"st", "\x1B[1;1R\x1B]4;1;rgb:cdcd/0000/0000\x07\x1B[?6c", false, true},
      {"xfce4-terminal",
       "\x1B[1;1R\x1B[?2026;4$y\x1B[4;552;800t\x1BP0$r\x1B\\\x1B]4;1;rgb:aaaa/0000/0000\x1B\\\x1B[?"
       "65;1;9c",
       false, true},
  };
  for (const auto& c : cases) {
    for (const bool bytewise : {false, true}) {
      host::ProbeReader reader = bytewise ? read_bytewise(c.answers) : host::ProbeReader{};
      if (!bytewise) reader.feed(c.answers);
      EXPECT_TRUE(reader.done()) << c.terminal;
      EXPECT_EQ(reader.answers().cursor->row, 0) << c.terminal;
      // Two of these terminals never answer the synchronized update question, so an empty value is
      // counted as false here.
      EXPECT_EQ(reader.answers().synchronized_update.value_or(false), c.sync) << c.terminal;
      EXPECT_EQ(reader.answers().palette, c.palette) << c.terminal;
      EXPECT_FALSE(reader.answers().colors[1].empty()) << c.terminal;
      EXPECT_EQ(reader.take_keys(), "") << c.terminal;
    }
  }
}

// Colour 0 ends with a bare Esc before the next reply, and so does the malformed colour 5. The
// title sequence (OSC 0) in between is no colour reply and must not disturb colour 7 after it.
TEST(Probe, TheTerminalsOwnColoursAreGivenBack) {
  host::ProbeReader reader;
  reader.feed(
      "\x1B]4;0;rgb:0000/0000/0000\x1B\x1B]4;3;rgb:cdcd/cdcd/0000\x07"
      "\x1B]4;5;rgb:1;2\x1B]0;x\x1B\\\x1B]4;7;#ffffff\x1B\\\x1B[?6c");
  EXPECT_EQ(reader.answers().colors[0], "rgb:0000/0000/0000");
  EXPECT_EQ(reader.answers().colors[3], "rgb:cdcd/cdcd/0000");
  EXPECT_EQ(reader.answers().colors[5], "") << "no colour value: not sent back";
  EXPECT_EQ(reader.answers().colors[7], "#ffffff");
  // The reset (OSC 104) goes first and the remembered colours after it, since a reset at the end
  // would undo them. Colours 0, 3 and 7 are set again as the terminal spelled them; 5 had no
  // usable value and is left to the reset. With nothing remembered the reset stands alone.
  EXPECT_EQ(host::palette_give_back(reader.answers()),
            "\x1B]104\x1B\\\x1B]4;0;rgb:0000/0000/0000\x1B\\\x1B]4;3;rgb:cdcd/cdcd/0000\x1B\\"
            "\x1B]4;7;#ffffff\x1B\\");
  EXPECT_EQ(host::palette_give_back(host::ProbeAnswers{}), "\x1B]104\x1B\\");
}

// Two kinds of answer prove direct colour: a capability reply starting with 1 for RGB or Tc, or a
// style read back with its 38;2 colour intact, whether written with colons or semicolons. A first
// 0 means the request failed, and one failure must not hide a later success. Only an OSC 4 reply
// proves a palette that can be asked for; OSC 11 tells of the background alone.
TEST(Probe, DirectColourAndThePaletteFromTheTerminalItself) {
  const struct {
    std::string answers;
    bool direct, palette;
  } cases[] = {
      {"\x1BP1+r524742\x1B\\", true, false},                    // XTGETTCAP RGB, a flag
      {"\x1BP1+r524742=382F382F38\x1B\\", true, false},         // ... with its bits
      {"\x1BP0+r524742\x1B\\\x1BP1+r5463\x1B\\", true, false},  // no RGB, but Tc
      {"\x1BP0+r524742\x1B\\\x1BP0+r5463\x1B\\", false, false},
      {"\x1BP1$r0;38:2::1:2:3m\x1B\\", true, false},  // the 24-bit SGR kept
      {"\x1BP1$r0;38;2;1;2;3m\x1B\\", true, false},
      {"\x1BP1$r0;38;5;16m\x1B\\", false, false},  // made the nearest of 256
      {"\x1BP0$r\x1B\\", false, false},
      {"\x1B]4;1;rgb:cdcd/0000/0000\x1B\\", false, true},
      {"\x1B]4;1;rgb:cdcd/0000/0000\a", false, true},
      {"\x1B]11;rgb:0000/0000/0000\a", false, false},
  };
  for (const auto& c : cases) {
    for (const bool bytewise : {false, true}) {
      host::ProbeReader reader =
          bytewise ? read_bytewise(c.answers + "\x1B[?62;22c") : host::ProbeReader{};
      // The device attributes reply is added to each case because it is what makes the reader
      // done.
      if (!bytewise) reader.feed(c.answers + "\x1B[?62;22c");
      EXPECT_TRUE(reader.done());
      // The leading Esc is cut off so that a failure message does not send a live sequence to the
      // terminal running the test.
      EXPECT_EQ(reader.answers().direct_color, c.direct) << c.answers.substr(1);
      EXPECT_EQ(reader.answers().palette, c.palette) << c.answers.substr(1);
      EXPECT_EQ(reader.take_keys(), "");
    }
  }
}

// Kitty graphics win when synchronized updates come with them; without those, sixel is preferred,
// and kitty is used only if there is no sixel. Direct colour in the answers raises what the
// environment said, while its absence does not lower it, as the konsole row shows. The VGA palette
// is loaded only where the result is 16 colours and the palette could be read, so that it can be
// given back.
TEST(Probe, TheAnswersChooseHowPixelsAndColoursAreShown) {
  using host::PixelMode;
  struct Case {
    const char* terminal;
    bool kitty, sync, sixel, direct, palette;
    host::ColorMode env_colors;
    host::PixelMode pixels;
    host::ColorMode colors;
    bool vga_palette;
  };
  const Case cases[] = {
      {"kitty", true, true, false, true, true, host::ColorMode::direct, host::PixelMode::kitty,
       host::ColorMode::direct, false},
      // Answers the kitty query but has no synchronized update, and has sixels.
      {"konsole", true, false, true, false, true, host::ColorMode::direct, host::PixelMode::sixel,
       host::ColorMode::direct, false},
      {"kitty query only", true, false, false, false, false, host::ColorMode::indexed256,
       host::PixelMode::kitty, host::ColorMode::indexed256, false},
      {"xterm -ti vt340", false, false, true, true, true, host::ColorMode::ansi16,
       host::PixelMode::sixel, host::ColorMode::direct, false},
      {"xterm, 16 colours", false, false, false, false, true, host::ColorMode::ansi16,
       host::PixelMode::none, host::ColorMode::ansi16, true},
      {"a terminal that cannot be asked", false, false, false, false, false,
       host::ColorMode::ansi16, host::PixelMode::none, host::ColorMode::ansi16, false},
      // rxvt-unicode: 256 colours only approximate, the 16 set to the VGA's are exact.
      {"256 colours", false, true, false, false, true, host::ColorMode::indexed256,
       host::PixelMode::none, host::ColorMode::ansi16, true},
      {"256 colours, not to be asked", false, true, false, false, false,
       host::ColorMode::indexed256, host::PixelMode::none, host::ColorMode::indexed256, false},
  };
  for (const Case& c : cases) {
    host::ProbeAnswers a;
    a.kitty_graphics = c.kitty;
    a.synchronized_update = c.sync;
    a.sixel = c.sixel;
    a.direct_color = c.direct;
    a.palette = c.palette;
    // Only the colour mode is taken from the case; the rest keeps its defaults, so the result
    // depends on the answers alone.
    host::TerminalCaps caps;
    caps.colors = c.env_colors;
    host::apply_answers(a, caps);
    EXPECT_EQ(caps.pixels, c.pixels) << c.terminal;
    EXPECT_EQ(caps.colors, c.colors) << c.terminal;
    EXPECT_EQ(caps.vga_palette, c.vga_palette) << c.terminal;
  }
  // The Linux console keeps its own way of colour.
  host::ProbeAnswers a;
  // Both answers would change an ordinary terminal's colours, which makes them the strongest test
  // that the console's mode stays.
  a.direct_color = true;
  a.palette = true;
  host::TerminalCaps console = host::caps_from_env(Env{{{"TERM", "linux"}}}.lookup());
  host::apply_answers(a, console);
  EXPECT_EQ(console.colors, host::ColorMode::ansi16_bold);
  EXPECT_FALSE(console.vga_palette);
}

// ANSI and the VGA number their colours differently: ANSI 1 is red and 4 is blue, where the VGA
// has blue at 1 and red at 4. The sequence therefore goes by name, not by index. ANSI 3 gets the
// VGA's brown, aa/55/00, not a dark yellow.
TEST(Probe, ThePaletteGivesEachAnsiColourTheVgaColourOfItsName) {
  EXPECT_EQ(host::vga_palette_sequence(),
            "\x1B]4;0;rgb:00/00/00;1;rgb:aa/00/00;2;rgb:00/aa/00;3;rgb:aa/55/00;4;rgb:00/00/aa;"
            "5;rgb:aa/00/aa;6;rgb:00/aa/aa;7;rgb:aa/aa/aa;8;rgb:55/55/55;9;rgb:ff/55/55;"
            "10;rgb:55/ff/55;11;rgb:ff/ff/55;12;rgb:55/55/ff;13;rgb:ff/55/ff;14;rgb:55/ff/ff;"
            "15;rgb:ff/ff/ff\x1B\\");
}

// An empty optional keeps "not answered" apart from an answer of no, such as a mode report of 0.
TEST(Probe, NoAnswerIsNoCapability) {
  host::ProbeReader reader;
  EXPECT_FALSE(reader.done());
  EXPECT_FALSE(reader.answers().cursor.has_value());
  EXPECT_FALSE(reader.answers().synchronized_update.has_value());
}

}  // namespace
