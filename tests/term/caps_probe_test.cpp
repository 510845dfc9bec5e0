// What the terminal can do: from its environment, and from its answers to the probe.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/terminal/terminal_caps.h"
#include "host/terminal/terminal_probe.h"

namespace {

using pc::ColorMode;

// A made-up environment, so that a case sees only the variables it sets and not those of the
// process that runs the tests.
struct Env {
  std::map<std::string, std::string> vars;
  // The lookup keeps a pointer to this Env and hands out pointers into the strings of `vars`, so
  // the Env must outlive it and must not change while a result is in use. An unset name gives
  // null, as getenv does; a variable set to nothing gives an empty string.
  pc::EnvLookup lookup() const {
    return [this](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  }
};

TEST(TerminalCaps, ColourDepthFromTheEnvironment) {
  // Rows with TERM=xterm-256color differ in their second variable: VTE_VERSION 7200 gives direct,
  // while 3405 stays at indexed256, the same as with no second variable. An empty environment
  // gives ansi16. In the last row TERM=linux outranks COLORTERM=truecolor.
  const struct {
    Env env;
    ColorMode colors;
  } cases[] = {
      {{{{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}}, ColorMode::direct},
      {{{{"TERM", "xterm"}, {"COLORTERM", "24bit"}}}, ColorMode::direct},
      {{{{"TERM", "xterm-kitty"}}}, ColorMode::direct},
      {{{{"TERM", "foot"}}}, ColorMode::direct},
      {{{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7200"}}}, ColorMode::direct},
      {{{{"TERM", "xterm-256color"}, {"VTE_VERSION", "3405"}}}, ColorMode::indexed256},
      {{{{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "230800"}}}, ColorMode::direct},
      {{{{"TERM", "tmux-256color"}, {"TERM_PROGRAM", "tmux"}}}, ColorMode::direct},
      {{{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}}}, ColorMode::direct},
      {{{{"TERM", "xterm-256color"}}}, ColorMode::indexed256},
      {{{{"TERM", "screen-256color"}}}, ColorMode::indexed256},
      {{{{"TERM", "xterm"}}}, ColorMode::ansi16},
      {{{{"TERM", "vt220"}}}, ColorMode::ansi16},
      {{{{"TERM", "rxvt"}}}, ColorMode::ansi16},
      {{{}}, ColorMode::ansi16},
      {{{{"TERM", "linux"}, {"COLORTERM", "truecolor"}}}, ColorMode::ansi16_bold},
  };
  for (const auto& c : cases) {
    std::string text;
    // The rows have no names, so a failure is told apart by the variables it printed.
    for (const auto& [k, v] : c.env.vars) text += k + "=" + v + " ";
    EXPECT_EQ(pc::caps_from_env(c.env.lookup()).colors, c.colors) << text;
  }
}

TEST(TerminalCaps, TheLinuxConsoleHasNoCursorShapeSequence) {
  const Env linux_console{{{"TERM", "linux"}}};
  const pc::TerminalCaps caps = pc::caps_from_env(linux_console.lookup());
  EXPECT_TRUE(caps.linux_console);
  EXPECT_FALSE(caps.cursor_shape);
  const Env xterm{{{"TERM", "xterm-256color"}}};
  EXPECT_TRUE(pc::caps_from_env(xterm.lookup()).cursor_shape);
}

TEST(TerminalCaps, ITerm2ShowsPixelsByItsOwnProtocol) {
  // TERM is the plain xterm-256color, so LC_TERMINAL is all that can point to iTerm2 here.
  const Env env{{{"TERM", "xterm-256color"}, {"LC_TERMINAL", "iTerm2"}}};
  EXPECT_EQ(pc::caps_from_env(env.lookup()).pixels, pc::PixelMode::iterm2);
}

TEST(Probe, TheLinuxConsoleIsAskedOnlyWhatItUnderstands) {
  const std::string all = pc::probe_queries(false);
  const std::string linux_console = pc::probe_queries(true);
  // The device attributes query goes last because terminals answer in order: once its reply has
  // come, no earlier answer is still on its way.
  EXPECT_TRUE(all.ends_with("\x1B[c"));
  EXPECT_TRUE(linux_console.ends_with("\x1B[c"));
  EXPECT_NE(all.find("\x1B_G"), std::string::npos);
  EXPECT_EQ(linux_console, "\x1B[c");
}

// Feeds the answers one byte at a time, as a slow line would bring them.
pc::ProbeReader read_bytewise(const std::string& answers) {
  pc::ProbeReader reader;
  // The view covers the loop's own copy of one byte, gone by the next round, so a sequence in
  // progress survives only if the reader copies it.
  for (const char c : answers) reader.feed(std::string_view(&c, 1));
  return reader;
}

TEST(Probe, ReadsEveryAnswer) {
  const std::string answers =
      "\x1B[12;5R"           // cursor on row 12, column 5
      "\x1B[?2026;2$y"       // synchronized update known, reset
      "\x1B_Gi=31;OK\x1B\\"  // kitty graphics
      "\x1B[4;600;1000t"     // text area 1000 × 600 pixels
      "\x1B[?62;4;6;22c";    // DA1 with sixel
  // The same bytes whole and then cut at every position must give the same answers.
  for (const bool bytewise : {false, true}) {
    pc::ProbeReader reader;
    if (bytewise)
      reader = read_bytewise(answers);
    else
      reader.feed(answers);
    EXPECT_TRUE(reader.done());
    const pc::ProbeAnswers& a = reader.answers();
    ASSERT_TRUE(a.cursor.has_value());
    // The terminal counts from 1 and the answers from 0: row 12 becomes 11, column 5 becomes 4.
    EXPECT_EQ(a.cursor->row, 11);
    EXPECT_EQ(a.cursor->column, 4);
    EXPECT_EQ(a.synchronized_update, true);
    EXPECT_TRUE(a.kitty_graphics);
    EXPECT_TRUE(a.sixel);
    // The size report gives height before width, so 4;600;1000 is 1000 wide and 600 high.
    EXPECT_EQ(a.text_width_px, 1000);
    EXPECT_EQ(a.text_height_px, 600);
    // An answer taken for typing would turn up here as stray keys.
    EXPECT_EQ(reader.take_keys(), "");
  }
}

TEST(Probe, AnswersOfATerminalThatHasLittle) {
  pc::ProbeReader reader;
  reader.feed("\x1B[1;1R\x1B[?2026;0$y\x1B[?1;2c");
  EXPECT_TRUE(reader.done());
  const pc::ProbeAnswers& a = reader.answers();
  // False, not empty: the mode report's 0 says that the terminal does not know the mode, which
  // differs from no reply at all.
  EXPECT_EQ(a.synchronized_update, false);
  EXPECT_FALSE(a.sixel);
  EXPECT_FALSE(a.kitty_graphics);
  EXPECT_EQ(a.cursor->row, 0);
}

TEST(Probe, KeysTypedMeanwhileAreKeptInOrder) {
  pc::ProbeReader reader;
  reader.feed(
      "ab\x1B[A\x1B[5;9Rc\x1B"
      "x"
      "\x1B[?6c\x1B[");
  EXPECT_TRUE(reader.done());
  EXPECT_EQ(reader.answers().cursor->row, 4);
  // The cursor report and the device attributes reply are taken out; Up (ESC[A) and Esc x stay in
  // their places. The unfinished ESC[ at the end is handed over too, as the rest of that key may
  // still be coming.
  EXPECT_EQ(reader.take_keys(), "ab\x1B[Ac\x1Bx\x1B[");
}

TEST(Probe, NoAnswerIsNoCapability) {
  pc::ProbeReader reader;
  EXPECT_FALSE(reader.done());
  EXPECT_FALSE(reader.answers().cursor.has_value());
  EXPECT_FALSE(reader.answers().synchronized_update.has_value());
}

}  // namespace
