#include "host/terminal/terminal_replies.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace host {

namespace {

// A CSI longer than any key is read to its end but not kept (so it is dropped).
constexpr std::size_t max_sequence = 64;
// A string longer than any reply is read to its end but not kept: it was no typing.
constexpr std::size_t max_string = 4096;
// A string that does not end may have been typed (Alt+P and letters) only while this short.
constexpr std::size_t max_typed_string = 32;

// The number that a CSI parameter field holds; -1 when empty, or none.
int field(std::string_view body, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = body.find(';', start);
    if (start == std::string_view::npos) return -1;
    ++start;
  }
  const std::string_view f = body.substr(start, body.find(';', start) - start);
  int v = -1;
  std::from_chars(f.data(), f.data() + f.size(), v);
  return v;
}

}  // namespace

// Input is taken apart by its structure: parameter bytes 30-3F, intermediates 20-2F and a
// final byte 40-7E make one CSI, whatever their order (one with a parameter after an
// intermediate is malformed and ignored whole); strings run up to ST or BEL, or up to an Esc
// that is followed by anything else or by nothing (rxvt-unicode ends its replies so). Replies
// are dropped; keys are handed on whole, the characters in runs and each sequence alone.

void ReplyFilter::feed(std::string_view bytes, std::chrono::nanoseconds now, Sink& sink) {
  expire(now, sink);
  sink_ = &sink;
  now_ = now;
  for (const char c : bytes) scan(static_cast<unsigned char>(c));
  flush_plain();
  sink_ = nullptr;
}

void ReplyFilter::expire(std::chrono::nanoseconds now, Sink& sink) {
  const auto due = deadline();
  if (!due || now < *due) return;
  sink_ = &sink;
  now_ = now;
  const bool after_reply = started_ <= last_reply_ + std::chrono::nanoseconds(esc_timeout);
  if (tail_) {
    // The bytes paused: the tail is over. An Esc at its end ended a reply (rxvt-unicode's),
    // or, after anything else, was the Esc key.
    const bool esc = state_ == State::string_escape && !tail_of_reply_;
    abandon(false);
    if (esc) pass("\x1B");
  } else if ((state_ == State::string || state_ == State::csi) && seq_.size() == introducer_ &&
             after_reply && !eight_bit_) {
    drop_with_tail();  // the next reply's introducer, right after one, and the rest late
  } else if (state_ == State::string_escape) {
    seq_.pop_back();
    if ((eight_bit_ || string_is_reply()) && length_ < max_string) {
      end_string();  // a reply ended by a bare Esc
    } else {
      // No reply (or longer than any): typed with Alt when short, else dropped; the Esc
      // after it was the Esc key.
      abandon(length_ <= max_typed_string);
      flush_plain();
      pass("\x1B");
    }
  } else if (state_ == State::string) {
    if (eight_bit_ || string_is_reply() || length_ > max_typed_string)
      drop_with_tail();
    else
      abandon(true);  // Alt with the introducer, and what was typed after it
  } else if (state_ == State::csi && seq_.size() > introducer_) {
    drop_with_tail();
  } else {
    // A lone Esc; Alt with [ or O; a character cut short (dropped); a cut-off reply.
    abandon(state_ != State::utf8 && seq_.size() == introducer_);
  }
  flush_plain();
  sink_ = nullptr;
}

std::optional<std::chrono::nanoseconds> ReplyFilter::deadline() const {
  if (state_ == State::ground) return std::nullopt;
  if (state_ == State::string_escape) {
    const auto esc = esc_at_ + std::chrono::nanoseconds(esc_timeout);
    return tail_ ? esc : std::min(esc, started_ + std::chrono::nanoseconds(sequence_timeout));
  }
  if (tail_) return last_byte_ + std::chrono::nanoseconds(sequence_timeout);
  const bool begun = seq_.size() > introducer_ && state_ != State::utf8;
  return started_ + (begun ? std::chrono::nanoseconds(sequence_timeout)
                           : std::chrono::nanoseconds(esc_timeout));
}

void ReplyFilter::expect_cursor_report(std::chrono::nanoseconds until) {
  cursor_reports_due_.push_back(until);
}

int ReplyFilter::take_status_replies() {
  return std::exchange(status_replies_, 0);
}

void ReplyFilter::begin(State s, std::string_view bytes) {
  if (state_ == State::ground) started_ = now_;
  state_ = s;
  seq_.assign(bytes);
  introducer_ = bytes.size();
  length_ = 0;
  malformed_ = false;
  tail_ = false;
}

void ReplyFilter::scan(unsigned char b) {
  if (tail_) {
    scan_tail(b);
    return;
  }
  switch (state_) {
    case State::ground:
      if (b == 0x1B) {
        eight_bit_ = false;
        begin(State::escape, "\x1B");
      } else if (b < 0x80) {
        plain_ += static_cast<char>(b);
      } else if (b >= 0xC2 && b <= 0xF4) {
        begin(State::utf8, std::string(1, static_cast<char>(b)));
        utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      } else {
        // Not inside a character: a C1 control, whose introducers are read as their Esc
        // forms (libtermkey would take 9B and 8F for CSI and SS3 itself); anything else is
        // a stray byte, dropped.
        eight_bit_ = true;
        switch (b) {
          case 0x9B:
            begin(State::csi, "\x1B[");
            break;
          case 0x8F:
            begin(State::ss3, "\x1BO");
            break;
          case 0x90:  // DCS
          case 0x98:  // SOS
          case 0x9D:  // OSC
          case 0x9E:  // PM
          case 0x9F:  // APC
            begin(State::string, std::string{'\x1B', static_cast<char>(b - 0x40)});
            break;
          default:
            eight_bit_ = false;
            break;
        }
      }
      return;
    case State::utf8:
      if (b >= 0x80 && b <= 0xBF) {
        seq_ += static_cast<char>(b);
        if (--utf8_left_ == 0) {
          state_ = State::ground;
          if (alt_)
            key(seq_);
          else
            plain_ += seq_;
        }
        return;
      }
      abandon(false);  // a broken character: dropped, the byte read afresh
      scan(b);
      return;
    case State::escape:
      scan_escape(b);
      return;
    case State::csi:
      scan_csi(b);
      return;
    case State::linux_fkey:
      // The Linux console's F1..F5: Esc [ [ A..E.
      state_ = State::ground;
      if (b >= 'A' && b <= 'E') {
        key(seq_ + static_cast<char>(b));
      } else {
        alt_ = false;
        scan(b);
      }
      return;
    case State::ss3:
      scan_ss3(b);
      return;
    case State::string:
    case State::string_escape:
      scan_string(b);
      return;
  }
}

void ReplyFilter::scan_escape(unsigned char b) {
  switch (b) {
    case '[':
      begin(State::csi, "\x1B[");
      return;
    case 'O':
      begin(State::ss3, "\x1BO");
      return;
    case 'P':  // DCS
    case 'X':  // SOS
    case ']':  // OSC
    case '^':  // PM
    case '_':  // APC
      begin(State::string, std::string{'\x1B', static_cast<char>(b)});
      return;
    case 0x1B:
      // Esc Esc: the first is Alt for what follows; a third Esc makes the first a key.
      if (alt_) {
        flush_plain();
        pass("\x1B");
      }
      alt_ = true;
      return;
    default:
      break;
  }
  if (b >= 0x80) {
    // Alt with a character beyond ASCII: kept whole with its Esc.
    alt_ = true;
    state_ = State::ground;
    scan(b);
    if (state_ == State::ground) {  // not a character's first byte: dropped, Esc kept
      alt_ = false;
      flush_plain();
      pass("\x1B");
    }
    return;
  }
  state_ = State::ground;
  key(std::string{'\x1B', static_cast<char>(b)});  // Alt with a key
}

void ReplyFilter::scan_csi(unsigned char b) {
  const std::string_view body = std::string_view(seq_).substr(introducer_);
  const bool has_intermediate = !body.empty() && (static_cast<unsigned char>(body.back()) < 0x30);
  const bool room = seq_.size() < max_sequence;
  if (b >= 0x20 && b <= 0x3F) {
    ++length_;
    if (b >= 0x30 && has_intermediate) malformed_ = true;  // parameters after intermediates
    // rxvt ends its Shift keys with $ (Esc [ 7 $ is Shift+Home); a mode report has
    // parameters separated by ; before its $ y.
    if (b == '$' && !malformed_ && !body.empty() &&
        body.find_first_not_of("0123456789") == std::string_view::npos) {
      state_ = State::ground;
      key(seq_ + ";2~");  // the same key in xterm's form, which libtermkey decodes
      return;
    }
    if (room) seq_ += static_cast<char>(b);
  } else if (b >= 0x40 && b <= 0x7E) {
    state_ = State::ground;
    if (malformed_ || !room) {
      drop_reply();  // malformed or longer than any key: ignored whole
      return;
    }
    end_csi(b);
  } else {
    // Not a CSI byte: the sequence was cut short (or Alt+[ was typed); the byte is read
    // afresh.
    abandon(body.empty());
    scan(b);
  }
}

void ReplyFilter::end_csi(unsigned char final_byte) {
  const std::string_view body = std::string_view(seq_).substr(introducer_);
  const bool keyish = body.find_first_not_of("0123456789;") == std::string_view::npos &&
                      std::count(body.begin(), body.end(), ';') <= 2 && body.size() <= 16;
  if (!keyish) {
    // A private marker (< = > ?) or an intermediate byte: device attributes, mode reports,
    // extended cursor reports, kitty's keyboard flags; never a key.
    seq_ += static_cast<char>(final_byte);
    report();
    drop_reply();
    return;
  }
  switch (final_byte) {
    case 'R': {
      // A cursor position report (CSI row;col R) looks like F3 with modifiers (CSI 1;5R is
      // Ctrl+F3 to xterm). A key has row 1 and a modifier of 2..16 there; anything else is a
      // report whenever it comes. On the top row the report is expected only while a request
      // of the host's is unanswered (and not older than it allows); at any other time that is
      // the key.
      while (!cursor_reports_due_.empty() && cursor_reports_due_.front() < started_)
        cursor_reports_due_.pop_front();
      if (body.find(';') != std::string_view::npos) {
        const int row = field(body, 0);
        const int column = field(body, 1);
        const bool could_be_key = row == 1 && column >= 2 && column <= 16 && field(body, 2) == -1 &&
                                  std::count(body.begin(), body.end(), ';') == 1;
        if (!could_be_key || !cursor_reports_due_.empty()) {
          if (!cursor_reports_due_.empty()) cursor_reports_due_.pop_front();
          seq_ += static_cast<char>(final_byte);
          report();
          drop_reply();
          return;
        }
      }
      key(seq_ + static_cast<char>(final_byte));
      return;
    }
    case 'n':  // device status report: CSI 0 n is "OK"
      if (body == "0") ++status_replies_;
      seq_ += static_cast<char>(final_byte);
      report();
      drop_reply();
      return;
    case '[':
      if (body.empty()) {
        seq_ += '[';
        state_ = State::linux_fkey;
        return;
      }
      drop_reply();
      return;
    case 'a':  // rxvt's Shift+arrows, which have no parameters
    case 'b':
    case 'c':  // (CSI c with parameters would be device attributes)
    case 'd':
      if (!body.empty()) {
        seq_ += static_cast<char>(final_byte);
        report();
        drop_reply();
        return;
      }
      [[fallthrough]];
    case 'A':  // cursor keys, Begin, End, Home, F1..F4, Shift+Tab
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G':
    case 'H':
    case 'P':
    case 'Q':
    case 'S':
    case 'Z':
    case '^':  // rxvt's Ctrl keys
    case '@':
      key(seq_ + static_cast<char>(final_byte));
      return;
    case '~':  // the VT220 keys, CSI number;modifiers ~
    case 'u':  // keys as CSI code;modifiers u
      // Their first parameter names the key: without it libtermkey returns a key whose code
      // it never set.
      if (body.empty() || body.front() == ';') {
        drop_reply();
        return;
      }
      key(seq_ + static_cast<char>(final_byte));
      return;
    default:  // reports (CSI ... t, y, c), mouse, focus: nothing the keyboard sends
      seq_ += static_cast<char>(final_byte);
      report();
      drop_reply();
      return;
  }
}

void ReplyFilter::scan_ss3(unsigned char b) {
  const std::size_t params = seq_.size() - introducer_;
  if (b >= '0' && b <= '9' && params < 3) {
    seq_ += static_cast<char>(b);  // the modifier of older xterms: Esc O 5 P
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    state_ = State::ground;
    if (params == 0) {
      key(seq_ + static_cast<char>(b));
    } else if (std::string_view("ABCDEFHPQRS").find(static_cast<char>(b)) !=
               std::string_view::npos) {
      key("\x1B[1;" + seq_.substr(introducer_) + static_cast<char>(b));
    } else {
      drop_reply();
    }
    return;
  }
  abandon(params == 0);
  scan(b);
}

bool ReplyFilter::string_is_reply() const {
  if (seq_.size() < introducer_) return false;
  std::string_view body = std::string_view(seq_).substr(introducer_);
  if (state_ == State::string_escape && body.ends_with('\x1B')) body.remove_suffix(1);
  // (A reply's beginning counts too: the rest may come late.)
  switch (seq_[1]) {
    case ']': {  // OSC: a number and its parameters (colours), or a title report (l, L)
      if (body.starts_with('l') || body.starts_with('L')) return true;
      const std::size_t digits = body.find_first_not_of("0123456789");
      return !body.empty() && digits != 0 &&
             (digits == std::string_view::npos || body[digits] == ';');
    }
    case 'P': {  // DCS: XTGETTCAP (1+r, 0+r), DECRQSS (1$r, 0$r), XTVERSION (>|), DECRPTUI (!|)
      if (body.empty()) return false;
      const std::string_view shapes[] = {"0+r", "1+r", "0$r", "1$r", ">|", "!|"};
      for (const std::string_view shape : shapes)
        if (body.substr(0, shape.size()) == shape.substr(0, body.size())) return true;
      return false;
    }
    case '_':  // kitty graphics
      return body.starts_with('G');
    default:
      return false;
  }
}

void ReplyFilter::scan_string(unsigned char b) {
  if (state_ == State::string_escape) {
    if (b == '\\') {  // ST
      seq_.pop_back();
      end_string();
      return;
    }
    if (eight_bit_ || string_is_reply() || length_ > max_typed_string) {
      // The Esc ended the string (as rxvt-unicode ends its replies, and as any Esc ends a
      // string), and what follows is read afresh.
      seq_.pop_back();
      end_string();
      after_string_escape(b);
      return;
    }
    // Esc and something else inside what is no reply: it was typed.
    seq_.pop_back();
    abandon(true);
    scan(0x1B);
    scan(b);
    return;
  }
  ++length_;
  if (b == 0x07) {  // BEL ends OSC replies too
    end_string();
    return;
  }
  if (b == 0x1B) {
    seq_ += '\x1B';
    esc_at_ = now_;
    state_ = State::string_escape;
    return;
  }
  if (b == 0x18 || b == 0x1A) {  // CAN, SUB: the sequence is cancelled
    abandon(false);
    return;
  }
  if (b < 0x20 || b == 0x7F) {
    // A control byte (Enter, Tab, ...) is no part of a reply: Esc P and what followed were
    // typed; inside a reply or a string too long for typing it is ignored.
    if (eight_bit_ || string_is_reply() || length_ > max_typed_string) return;
    abandon(true);
    scan(b);
    return;
  }
  if (seq_.size() < max_string) seq_ += static_cast<char>(b);
}

void ReplyFilter::scan_tail(unsigned char b) {
  last_byte_ = now_;
  const bool string = state_ == State::string || state_ == State::string_escape;
  if (state_ == State::string_escape) {
    state_ = State::string;
    if (b == '\\') {
      abandon(false);
      return;
    }
    abandon(false);
    after_string_escape(b);
    return;
  }
  if (string) {
    if (b == 0x1B) {
      esc_at_ = now_;
      state_ = State::string_escape;
    } else if (b == 0x07 || b == 0x18 || b == 0x1A) {
      abandon(false);
    }
    return;
  }
  // A CSI's tail: its parameters and intermediates, up to its final byte.
  if (b >= 0x20 && b <= 0x3F) return;
  abandon(false);
  if (b < 0x40 || b > 0x7E) scan(b);
}

void ReplyFilter::after_string_escape(unsigned char b) {
  // Esc Esc [ (rxvt-unicode's next reply): the second Esc begins it. Esc [, Esc ] and the
  // like: the Esc begins a sequence, as a string's Esc does to the DEC terminals. Esc and
  // anything else: the Esc was the string's end (rxvt-unicode's), the byte typed after it.
  if (b != 0x1B && std::string_view("[]OPX^_").find(static_cast<char>(b)) != std::string_view::npos)
    scan(0x1B);
  scan(b);
}

void ReplyFilter::end_string() {
  // Strings too long to keep are no reply anyone asked for.
  if (seq_.size() < max_string) report();
  drop_reply();
}

void ReplyFilter::report() {
  last_reply_ = now_;
  if (sink_ != nullptr) sink_->reply(seq_);
}

void ReplyFilter::drop_with_tail() {
  tail_of_reply_ =
      (state_ == State::csi || eight_bit_ || string_is_reply() || seq_.size() == introducer_) &&
      length_ < max_string;
  if (alt_) {  // an Esc just before it was the Esc key
    alt_ = false;
    flush_plain();
    pass("\x1B");
  }
  const State s = state_ == State::string_escape ? State::string : state_;
  seq_.clear();
  state_ = s;
  tail_ = true;
  last_byte_ = now_;
}

void ReplyFilter::abandon(bool typed) {
  const std::string rest = seq_.substr(std::min(introducer_, seq_.size()));
  const std::string opening = seq_.substr(0, std::min(introducer_, seq_.size()));
  const bool string = state_ == State::string || state_ == State::string_escape;
  // Only an Esc form is ever typed, and no string longer than any reply.
  if (eight_bit_ || seq_.size() >= max_string || tail_) typed = false;
  state_ = State::ground;
  tail_ = false;
  malformed_ = false;
  seq_.clear();
  flush_plain();
  if (typed) {
    pass((alt_ ? "\x1B" : "") + opening);
  } else if (alt_) {
    pass("\x1B");  // the Esc before it was one of its own
  }
  alt_ = false;
  eight_bit_ = false;
  // What a typed string introducer was followed by was typed too.
  if (typed && string)
    for (const char c : rest) scan(static_cast<unsigned char>(c));
}

void ReplyFilter::drop_reply() {
  state_ = State::ground;
  seq_.clear();
  eight_bit_ = false;
  malformed_ = false;
  tail_ = false;
  if (alt_) {  // an Esc just before a reply was the Esc key
    alt_ = false;
    flush_plain();
    pass("\x1B");
  }
}

void ReplyFilter::key(std::string_view bytes) {
  flush_plain();
  std::string k = alt_ ? "\x1B" : "";
  k += bytes;
  alt_ = false;
  eight_bit_ = false;
  seq_.clear();
  pass(k);
}

void ReplyFilter::flush_plain() {
  if (plain_.empty()) return;
  pass(plain_);
  plain_.clear();
}

void ReplyFilter::pass(std::string_view bytes) {
  if (sink_ != nullptr && !bytes.empty()) sink_->keys(bytes);
}

}  // namespace host
