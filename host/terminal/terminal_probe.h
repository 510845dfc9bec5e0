// The questions put to the terminal at start, and reading its answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/terminal_caps.h"

namespace pc {

struct ProbeAnswers {
  struct Position {
    int row;  // 0-based
    int column;
  };
  std::optional<Position> cursor;           // cursor position report (CSI 6n)
  bool device_attributes = false;           // the Primary Device Attributes reply came
  bool sixel = false;                       // ... and listed 4, sixel graphics
  bool kitty_graphics = false;              // the kitty graphics query was answered OK
  std::optional<bool> synchronized_update;  // DEC mode 2026 is known (set or reset)
  bool direct_color = false;  // XTGETTCAP knows RGB or Tc, or a 24-bit SGR came back as set
  bool palette = false;       // the colour query (OSC 4) was answered
  int text_width_px = 0;      // text area in pixels (CSI 14 t)
  int text_height_px = 0;
};

// The cursor position query, put while the normal screen is still shown.
inline constexpr std::string_view cursor_query = "\x1B[6n";
// The other queries, put on the alternate screen, where a terminal that prints what it does
// not understand prints it out of sight. They end with Primary Device Attributes, which every
// terminal answers, so that its reply closes the probe. The Linux console, which has no
// alternate screen, gets only that.
std::string probe_queries(bool linux_console);

// What the answers add to what the environment said: pixels by the kitty protocol where it
// answered and has synchronized updates, else sixels where it has them, else the kitty
// protocol all the same (each frame a new image over the old); 24-bit colour where the
// terminal says so; the VGA palette set where only the 16 named colours remain and the
// terminal can give its colours back.
void apply_answers(const ProbeAnswers& answers, TerminalCaps& caps);

// The sequence that gives the terminal's 16 colours the VGA's, each ANSI colour the VGA colour
// of its name; and the one that gives the terminal its own colours back.
std::string vga_palette_sequence();
inline constexpr std::string_view palette_reset = "\x1B]104\x1B\\";

// Takes the terminal's bytes apart into answers and whatever else came (keys typed meanwhile).
class ProbeReader {
 public:
  void feed(std::string_view bytes);
  // The DA1 reply has come: nothing more will be answered.
  bool done() const { return answers_.device_attributes; }
  const ProbeAnswers& answers() const { return answers_; }
  // The bytes that were no answer, in order, including an unfinished sequence at the end.
  std::string take_keys();

 private:
  enum class State { ground, escape, csi, string, string_escape };
  void end_dcs(std::string_view body);
  void end_csi();
  void end_string();

  State state_ = State::ground;
  std::string sequence_;  // the sequence being read, from its Esc
  ProbeAnswers answers_;
  std::string keys_;
};

}  // namespace pc
