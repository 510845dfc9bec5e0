// The questions put to the terminal at start, and reading its answers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/terminal_caps.h"
#include "host/terminal/terminal_replies.h"

namespace host {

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
  // The terminal's own 16 colours as it answered them (X colour values such as
  // rgb:cdcd/0000/0000); empty where not answered.
  std::array<std::string, 16> colors;
  int text_width_px = 0;  // text area in pixels (CSI 14 t)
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
// terminal says so; the VGA palette set, and the 16 named colours used, where the terminal
// has no 24-bit colour (only the 16, or approximations from 256) and can be asked its colours,
// which it gets back at the end.
void apply_answers(const ProbeAnswers& answers, TerminalCaps& caps);

// The sequence that gives the terminal's 16 colours the VGA's, each ANSI colour the VGA colour
// of its name; and the one that gives the terminal its own colours back: reset (OSC 104), and
// set again to what it answered, for terminals that cannot reset them (rxvt-unicode).
std::string vga_palette_sequence();
inline constexpr std::string_view palette_reset = "\x1B]104\x1B\\";
std::string palette_give_back(const ProbeAnswers& answers);

// Reads the terminal's answers from its replies.
class ProbeReader {
 public:
  // One reply, whole, as the reply filter gives it.
  void reply(std::string_view sequence);
  // Reads the terminal's bytes through a reply filter of its own; what is no answer is kept.
  void feed(std::string_view bytes);
  // The DA1 reply has come: nothing more will be answered.
  bool done() const { return answers_.device_attributes; }
  const ProbeAnswers& answers() const { return answers_; }
  // The keys typed meanwhile, as the bytes that the filter gave as keys, in order.
  std::string take_keys();

 private:
  class Keys : public ReplyFilter::Sink {
   public:
    explicit Keys(ProbeReader& reader) : reader_(reader) {}
    void keys(std::string_view piece) override { reader_.keys_ += piece; }
    void reply(std::string_view sequence) override { reader_.reply(sequence); }

   private:
    ProbeReader& reader_;
  };
  void end_dcs(std::string_view body);
  void end_csi(std::string_view sequence);

  ReplyFilter filter_;
  ProbeAnswers answers_;
  std::string keys_;
};

}  // namespace host
