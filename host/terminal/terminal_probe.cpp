#include "host/terminal/terminal_probe.h"

#include <charconv>
#include <chrono>
#include <utility>
#include <vector>

#include "host/text_colors.h"
#include "pc/video.h"

namespace host {

namespace {

// The numbers of a CSI parameter string ("62;4;22"); empty fields are 0.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = params.find(';', start);
    const std::string_view field = params.substr(start, end - start);
    int v = 0;
    std::from_chars(field.data(), field.data() + field.size(), v);
    out.push_back(v);
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

}  // namespace

std::string probe_queries(bool linux_console) {
  std::string q;
  if (!linux_console) {
    q += "\x1B[?2026$p";                                // is synchronized update known?
    q += "\x1B_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1B\\";  // kitty graphics: a 1 × 1 query image
    q += "\x1B[14t";                                    // text area in pixels
    q += "\x1BP+q524742\x1B\\";                         // XTGETTCAP: 24-bit colour (RGB)?
    q += "\x1BP+q5463\x1B\\";                           // ... or (Tc)?
    // A 24-bit colour set and asked back (DECRQSS): a terminal that keeps it has it.
    q += "\x1B[38;2;1;2;3m\x1BP$qm\x1B\\\x1B[0m";
    // The 16 colours: can they be asked (and set), and what to give back at the end?
    for (int i = 0; i < 16; ++i) q += "\x1B]4;" + std::to_string(i) + ";?\x1B\\";
  }
  q += "\x1B[c";  // primary device attributes
  return q;
}

void ProbeReader::feed(std::string_view bytes) {
  Keys keys(*this);
  filter_.feed(bytes, std::chrono::nanoseconds(0), keys);
}

void ProbeReader::reply(std::string_view s) {
  if (s.size() < 2) return;
  if (s[1] == '[') {
    end_csi(s);
    return;
  }
  // Esc _ G ... ; OK answers the kitty query; Esc P ... a DCS query; Esc ] 4 ; the colour
  // query. Any other string is no answer.
  const char kind = s[1];
  s.remove_prefix(2);
  if (kind == '_' && s.starts_with('G') && s.find(";OK") != std::string_view::npos) {
    answers_.kitty_graphics = true;
  } else if (kind == 'P') {
    end_dcs(s);
  } else if (kind == ']' && s.starts_with("4;")) {
    answers_.palette = true;
    s.remove_prefix(2);
    const std::size_t semi = s.find(';');
    int index = -1;
    if (semi != std::string_view::npos) std::from_chars(s.data(), s.data() + semi, index);
    const std::string_view value = semi == std::string_view::npos ? "" : s.substr(semi + 1);
    // Only a colour value (rgb:RRRR/GGGG/BBBB and the like) is kept, to be sent back as it came.
    const bool sound =
        !value.empty() && value.size() <= 40 &&
        value.find_first_not_of("0123456789abcdefABCDEF:/#.rgbiRGBI") == std::string_view::npos;
    if (index >= 0 && index < 16 && sound)
      answers_.colors[static_cast<std::size_t>(index)] = std::string(value);
  }
}

void ProbeReader::end_csi(std::string_view sequence) {
  // Esc [ params intermediates final.
  const char final = sequence.back();
  std::string_view body = sequence.substr(2, sequence.size() - 3);
  const bool private_marker = !body.empty() && body.front() == '?';
  if (private_marker) body.remove_prefix(1);
  std::string_view intermediates;
  const std::size_t cut = body.find_first_not_of("0123456789;");
  if (cut != std::string_view::npos) {
    intermediates = body.substr(cut);
    body = body.substr(0, cut);
  }
  const std::vector<int> n = numbers(body);

  if (final == 'R' && !private_marker && intermediates.empty() && n.size() == 2 &&
      !answers_.cursor) {
    answers_.cursor = ProbeAnswers::Position{n[0] - 1, n[1] - 1};
    return;
  }
  if (final == 'c' && private_marker && intermediates.empty()) {
    answers_.device_attributes = true;
    for (std::size_t i = 1; i < n.size(); ++i)
      if (n[i] == 4) answers_.sixel = true;
    return;
  }
  if (final == 'y' && private_marker && intermediates == "$" && n.size() == 2 && n[0] == 2026) {
    answers_.synchronized_update = n[1] == 1 || n[1] == 2 || n[1] == 3;  // 4: never
    return;
  }
  if (final == 't' && !private_marker && intermediates.empty() && n.size() == 3 && n[0] == 4) {
    answers_.text_height_px = n[1];
    answers_.text_width_px = n[2];
  }
}

void ProbeReader::end_dcs(std::string_view body) {
  // XTGETTCAP: 1 + r NAME[=VALUE] for a capability the terminal has (0 + r when not).
  if (body.starts_with("1+r")) {
    body.remove_prefix(3);
    const std::string_view name = body.substr(0, body.find('='));
    if (name == "524742" || name == "5463") answers_.direct_color = true;
    return;
  }
  // DECRQSS: 1 $ r SGR m, holding the 24-bit colour 1, 2, 3 where it was kept (written with
  // colons or semicolons, and with or without the empty colour-space field).
  if (body.starts_with("1$r") && body.ends_with('m')) {
    for (std::string_view kept : {"38:2::1:2:3", "38:2:1:2:3", "38;2;1;2;3", "38:2:0:1:2:3"})
      if (body.find(kept) != std::string_view::npos) answers_.direct_color = true;
  }
}

void apply_answers(const ProbeAnswers& a, TerminalCaps& caps) {
  caps.synchronized_update = a.synchronized_update.value_or(false);
  if (a.kitty_graphics && (caps.synchronized_update || !a.sixel))
    caps.pixels = PixelMode::kitty;
  else if (a.sixel && caps.pixels != PixelMode::iterm2)
    caps.pixels = PixelMode::sixel;
  if (a.direct_color && !caps.linux_console) caps.colors = ColorMode::direct;
  // 256 colours only approximate the VGA's; the 16 named ones set to them are exact.
  if (caps.colors == ColorMode::indexed256 && a.palette) caps.colors = ColorMode::ansi16;
  caps.vga_palette = caps.colors == ColorMode::ansi16 && a.palette;
}

std::string vga_palette_sequence() {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\x1B]4";
  for (int ansi = 0; ansi < 16; ++ansi) {
    // ANSI colours 0..7 are the VGA's dark colours by name, 8..15 the bright ones.
    int vga = 0;
    while (ansi_color(vga) != (ansi & 7)) ++vga;
    const std::uint32_t rgb = pc::vga_palette[static_cast<std::size_t>(vga + (ansi & 8))];
    out += ';' + std::to_string(ansi) + ";rgb:";
    for (int shift : {16, 8, 0}) {
      if (shift != 16) out += '/';
      out += hex[rgb >> (shift + 4) & 0xF];
      out += hex[rgb >> shift & 0xF];
    }
  }
  out += "\x1B\\";
  return out;
}

std::string ProbeReader::take_keys() {
  return std::exchange(keys_, {});
}

std::string palette_give_back(const ProbeAnswers& answers) {
  std::string out(palette_reset);
  for (std::size_t i = 0; i < answers.colors.size(); ++i)
    if (!answers.colors[i].empty())
      out += "\x1B]4;" + std::to_string(i) + ";" + answers.colors[i] + "\x1B\\";
  return out;
}

}  // namespace host
