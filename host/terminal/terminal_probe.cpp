#include "host/terminal/terminal_probe.h"

#include <charconv>
#include <vector>

namespace pc {

namespace {

constexpr char esc = '\x1B';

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
  }
  q += "\x1B[c";  // primary device attributes
  return q;
}

void ProbeReader::feed(std::string_view bytes) {
  for (const char c : bytes) {
    switch (state_) {
      case State::ground:
        if (c == esc) {
          sequence_.assign(1, c);
          state_ = State::escape;
        } else {
          keys_ += c;
        }
        break;
      case State::escape:
        sequence_ += c;
        if (c == '[') {
          state_ = State::csi;
        } else if (c == '_' || c == 'P') {
          state_ = State::string;  // APC or DCS, up to the string terminator
        } else {
          keys_ += sequence_;  // Alt+key or Esc and a key: not ours
          state_ = State::ground;
        }
        break;
      case State::csi:
        sequence_ += c;
        if (c >= 0x40 && c <= 0x7E) {
          end_csi();
          state_ = State::ground;
        } else if (c < 0x20 || c > 0x7E) {
          keys_ += sequence_;
          state_ = State::ground;
        }
        break;
      case State::string:
        sequence_ += c;
        if (c == esc) state_ = State::string_escape;
        if (c == '\a') {
          end_string();
          state_ = State::ground;
        }
        break;
      case State::string_escape:
        sequence_ += c;
        if (c == '\\') {
          end_string();
          state_ = State::ground;
        } else {
          state_ = c == esc ? State::string_escape : State::string;
        }
        break;
    }
  }
}

void ProbeReader::end_csi() {
  // sequence_ is Esc [ params intermediates final.
  const char final = sequence_.back();
  std::string_view body(sequence_);
  body = body.substr(2, body.size() - 3);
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
    return;
  }
  keys_ += sequence_;  // a key that was pressed meanwhile
}

void ProbeReader::end_string() {
  // Esc _ G ... ; OK Esc \ answers the kitty query; any other string is dropped.
  const std::string_view s(sequence_);
  if (s.size() > 2 && s[1] == '_' && s[2] == 'G' && s.find(";OK") != std::string_view::npos)
    answers_.kitty_graphics = true;
}

std::string ProbeReader::take_keys() {
  std::string out = std::move(keys_);
  keys_.clear();
  if (state_ != State::ground) {
    out += sequence_;
    sequence_.clear();
    state_ = State::ground;
  }
  return out;
}

}  // namespace pc
