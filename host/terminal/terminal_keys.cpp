#include "host/terminal/terminal_keys.h"

#include <termkey.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace pc {

namespace {

using key::word;

bool has(int modifiers, int m) {
  return (modifiers & m) != 0;
}

key::Modifiers modifiers_of(int modifiers) {
  return {has(modifiers, TERMKEY_KEYMOD_SHIFT), has(modifiers, TERMKEY_KEYMOD_CTRL),
          has(modifiers, TERMKEY_KEYMOD_ALT)};
}

std::uint16_t function_word(int n, int modifiers) {
  // F13..F20 (CSI 25~ .. 34~) are what rxvt and the Linux console send for Shift+F3..F10.
  if (n >= 13 && n <= 20) {
    n -= 10;
    modifiers |= TERMKEY_KEYMOD_SHIFT;
  }
  return key::function_key(n, modifiers_of(modifiers));
}

std::uint16_t cursor_word(std::uint16_t plain, int modifiers) {
  return key::cursor_key(plain, modifiers_of(modifiers));
}

// Alt with a character key: the key's scan code and no character, as the BIOS gives it.
std::uint16_t alt_word(long cp) {
  return cp >= 0x20 && cp < 0x7F ? key::alt(static_cast<char>(cp)) : 0;
}

std::uint16_t unicode_word(long cp, int modifiers) {
  const bool ctrl = has(modifiers, TERMKEY_KEYMOD_CTRL);
  const bool alt = has(modifiers, TERMKEY_KEYMOD_ALT);
  if (alt) {
    long base = cp;
    if (base >= 'A' && base <= 'Z') base += 'a' - 'A';
    if (const std::uint16_t w = alt_word(base)) return w;
  }
  if (ctrl) {
    if (cp == 'h' || cp == 'H') return key::backspace;  // ^H, the other Backspace
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'))
      return key::ctrl(static_cast<char>(cp));
    if (cp == ' ' || cp == '@') return word(0x03);  // Ctrl+2, the NUL key
    if (cp == '\\' || cp == ']' || cp == '^' || cp == '_')
      return key::from_ascii(static_cast<std::uint8_t>(cp & 0x1F));
  }
  if (cp >= 0 && cp < 0x80) return key::from_ascii(static_cast<std::uint8_t>(cp));
  // A character beyond ASCII comes as its code-page-437 byte with no scan code, as Alt and
  // the keypad type it on the PC.
  if (const auto b = unicode_to_cp437(static_cast<char32_t>(cp))) return word(0, *b);
  return 0;
}

std::uint16_t keysym_word(TermKeySym sym, int modifiers) {
  const bool ctrl = has(modifiers, TERMKEY_KEYMOD_CTRL);
  const bool alt = has(modifiers, TERMKEY_KEYMOD_ALT);
  switch (sym) {
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL:
      return alt ? word(0x0E) : ctrl ? word(0x0E, 0x7F) : key::backspace;
    case TERMKEY_SYM_TAB:
      if (has(modifiers, TERMKEY_KEYMOD_SHIFT)) return key::shift_tab;
      return alt ? word(0xA5) : ctrl ? word(0x94) : key::tab;
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER:
      return alt ? word(0x1C) : ctrl ? word(0x1C, 0x0A) : key::enter;
    case TERMKEY_SYM_ESCAPE:
      return key::esc;
    case TERMKEY_SYM_SPACE:
      return key::space;
    case TERMKEY_SYM_UP:
      return cursor_word(key::up, modifiers);
    case TERMKEY_SYM_DOWN:
      return cursor_word(key::down, modifiers);
    case TERMKEY_SYM_LEFT:
      return cursor_word(key::left, modifiers);
    case TERMKEY_SYM_RIGHT:
      return cursor_word(key::right, modifiers);
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND:  // the VT220's Find, where its Home is
      return cursor_word(key::home, modifiers);
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT:  // the VT220's Select, where its End is
      return cursor_word(key::end, modifiers);
    case TERMKEY_SYM_PAGEUP:
      return cursor_word(key::page_up, modifiers);
    case TERMKEY_SYM_PAGEDOWN:
      return cursor_word(key::page_down, modifiers);
    case TERMKEY_SYM_INSERT:
      return cursor_word(key::insert, modifiers);
    case TERMKEY_SYM_DELETE:
      return cursor_word(key::del, modifiers);
    default:
      return 0;
  }
}

// rxvt marks Ctrl and Shift on the VT220 keys by the final byte (CSI 5^ is Ctrl+PageUp) and
// sends Shift+arrows as CSI a..d, which libtermkey leaves undecoded.
std::uint16_t rxvt_word(TermKey* tk, const TermKeyKey& k) {
  long args[4];
  std::size_t nargs = 4;
  unsigned long cmd = 0;
  if (termkey_interpret_csi(tk, &k, args, &nargs, &cmd) != TERMKEY_RES_KEY) return 0;
  if (nargs == 0 || (nargs == 1 && args[0] == -1)) {
    switch (cmd) {
      case 'a':
        return cursor_word(key::up, 0);
      case 'b':
        return cursor_word(key::down, 0);
      case 'c':
        return cursor_word(key::right, 0);
      case 'd':
        return cursor_word(key::left, 0);
      default:
        return 0;
    }
  }
  const int modifiers = (cmd == '^' || cmd == '@') ? TERMKEY_KEYMOD_CTRL
                        : cmd == '$'               ? TERMKEY_KEYMOD_SHIFT
                                                   : -1;
  if (modifiers < 0 || nargs != 1) return 0;
  switch (args[0]) {
    case 2:
      return cursor_word(key::insert, modifiers);
    case 3:
      return cursor_word(key::del, modifiers);
    case 5:
      return cursor_word(key::page_up, modifiers);
    case 6:
      return cursor_word(key::page_down, modifiers);
    case 7:
      return cursor_word(key::home, modifiers);
    case 8:
      return cursor_word(key::end, modifiers);
    default:
      break;
  }
  static constexpr int f_codes[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int i = 0; i < 12; ++i)
    if (args[0] == f_codes[i]) return function_word(i + 1, modifiers);
  return 0;
}

void translate(TermKey* tk, const TermKeyKey& k, std::vector<std::uint16_t>& out) {
  std::uint16_t w = 0;
  switch (k.type) {
    case TERMKEY_TYPE_UNICODE:
      w = unicode_word(k.code.codepoint, k.modifiers);
      break;
    case TERMKEY_TYPE_FUNCTION:
      w = function_word(k.code.number, k.modifiers);
      break;
    case TERMKEY_TYPE_KEYSYM:
      // Esc pressed twice at once reads as Alt+Esc; it was two Escs.
      if (k.code.sym == TERMKEY_SYM_ESCAPE && has(k.modifiers, TERMKEY_KEYMOD_ALT))
        out.push_back(key::esc);
      w = keysym_word(k.code.sym, k.modifiers);
      break;
    case TERMKEY_TYPE_UNKNOWN_CSI:
      w = rxvt_word(tk, k);
      break;
    default:  // mouse, reports, strings: nothing the keyboard sends
      break;
  }
  if (w != 0) out.push_back(w);
}

// terminfo names the modified function keys by numbers past F12, numbered differently by
// each terminal; without them libtermkey reads the modifiers from the sequence itself.
const char* drop_numbered_function_keys(const char* name, const char* value, void*) {
  const std::string_view n(name);
  if (n.starts_with("key_f") && n.size() > 5 && std::atoi(name + 5) > 12) return nullptr;
  return value;
}

constexpr std::size_t max_sequence = 64;
constexpr std::size_t max_string = 4096;

}  // namespace

void KeyDecoder::Free::operator()(TermKey* tk) const {
  termkey_destroy(tk);
}

KeyDecoder::KeyDecoder(const char* term)
    : tk_(termkey_new_abstract(term != nullptr && *term != '\0' ? term : "unknown",
                               TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOTERMIOS |
                                   TERMKEY_FLAG_NOSTART)) {
  if (tk_) {
    termkey_hook_terminfo_getstr(tk_.get(), drop_numbered_function_keys, nullptr);
    termkey_start(tk_.get());
    termkey_set_canonflags(tk_.get(), termkey_get_canonflags(tk_.get()) | TERMKEY_CANON_DELBS);
    termkey_set_waittime(tk_.get(), static_cast<int>(esc_timeout.count()));
  }
}

KeyDecoder::~KeyDecoder() = default;

// What the terminal sends is read here before libtermkey sees any of it, for two reasons.
// libtermkey 0.22 crashes on a CSI sequence with an intermediate byte and a final in
// ABCDEFHPQRSZ (Esc [ SP C), and returns a half-filled key for one with a private marker
// (Esc [ ? B); and it takes the terminal's replies for keys (a cursor report is F3). So the
// input is taken apart by its structure (ECMA-48: parameter bytes 30-3F, intermediates 20-2F,
// a final 40-7E; strings up to ST or BEL), replies are dropped, and the library gets only
// whole characters and whole sequences of the kinds keys are sent as, one at a time.

void KeyDecoder::feed(std::string_view bytes, std::chrono::nanoseconds now,
                      std::vector<std::uint16_t>& out) {
  if (!tk_) return;
  expire(now, out);
  for (const char c : bytes) scan(static_cast<unsigned char>(c), now, out);
  flush_plain(out);
}

void KeyDecoder::expire(std::chrono::nanoseconds now, std::vector<std::uint16_t>& out) {
  if (!tk_) return;
  const auto due = deadline();
  if (!due || now < *due) return;
  // Only what could have been typed is kept: a lone Esc, Alt with [, O or a string
  // introducer, or Esc P and letters typed after it. A cut-off reply is dropped.
  const bool typed = state_ == State::escape || state_ == State::string ||
                     state_ == State::string_escape || seq_.size() == introducer_;
  abandon(typed && state_ != State::utf8, now, out);
  flush_plain(out);
}

std::optional<std::chrono::nanoseconds> KeyDecoder::deadline() const {
  if (state_ == State::ground) return std::nullopt;
  const bool begun = seq_.size() > introducer_ && state_ != State::utf8;
  return started_ + (begun ? std::chrono::nanoseconds(sequence_timeout)
                           : std::chrono::nanoseconds(esc_timeout));
}

void KeyDecoder::expect_cursor_report(std::chrono::nanoseconds until) {
  cursor_reports_due_.push_back(until);
}

int KeyDecoder::take_status_replies() {
  return std::exchange(status_replies_, 0);
}

void KeyDecoder::begin(State s, std::string_view bytes, std::chrono::nanoseconds now) {
  if (state_ == State::ground) started_ = now;
  state_ = s;
  seq_.assign(bytes);
  introducer_ = bytes.size();
}

void KeyDecoder::scan(unsigned char b, std::chrono::nanoseconds now,
                      std::vector<std::uint16_t>& out) {
  switch (state_) {
    case State::ground:
      if (b == 0x1B) {
        eight_bit_ = false;
        begin(State::escape, "\x1B", now);
      } else if (b < 0x80) {
        plain_ += static_cast<char>(b);
      } else if (b >= 0xC2 && b <= 0xF4) {
        begin(State::utf8, std::string(1, static_cast<char>(b)), now);
        utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      } else {
        // Not inside a character: a C1 control, whose introducers are read as their Esc
        // forms (libtermkey would take 9B and 8F for CSI and SS3 itself); anything else is
        // a stray byte, dropped.
        eight_bit_ = true;
        switch (b) {
          case 0x9B:
            begin(State::csi, "\x1B[", now);
            break;
          case 0x8F:
            begin(State::ss3, "\x1BO", now);
            break;
          case 0x90:  // DCS
          case 0x98:  // SOS
          case 0x9D:  // OSC
          case 0x9E:  // PM
          case 0x9F:  // APC
            begin(State::string, std::string{'\x1B', static_cast<char>(b - 0x40)}, now);
            break;
          default:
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
            key(seq_, out);
          else
            plain(seq_);
        }
        return;
      }
      abandon(false, now, out);  // a broken character: dropped, the byte read afresh
      scan(b, now, out);
      return;
    case State::escape:
      scan_escape(b, now, out);
      return;
    case State::csi:
      scan_csi(b, now, out);
      return;
    case State::linux_fkey:
      // The Linux console's F1..F5: Esc [ [ A..E.
      state_ = State::ground;
      if (b >= 'A' && b <= 'E') {
        key(seq_ + static_cast<char>(b), out);
      } else {
        alt_ = false;
        scan(b, now, out);
      }
      return;
    case State::ss3:
      scan_ss3(b, now, out);
      return;
    case State::string:
    case State::string_escape:
      scan_string(b, now, out);
      return;
  }
}

void KeyDecoder::scan_escape(unsigned char b, std::chrono::nanoseconds now,
                             std::vector<std::uint16_t>& out) {
  switch (b) {
    case '[':
      begin(State::csi, "\x1B[", now);
      return;
    case 'O':
      begin(State::ss3, "\x1BO", now);
      return;
    case 'P':  // DCS
    case 'X':  // SOS
    case ']':  // OSC
    case '^':  // PM
    case '_':  // APC
      begin(State::string, std::string{'\x1B', static_cast<char>(b)}, now);
      return;
    case 0x1B:
      // Esc Esc: the first is Alt for what follows; a third Esc makes the first a key.
      if (alt_) {
        flush_plain(out);
        pass("\x1B", out);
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
    scan(b, now, out);
    if (state_ == State::ground) {  // not a character's first byte: dropped, Esc kept
      alt_ = false;
      flush_plain(out);
      pass("\x1B", out);
    }
    return;
  }
  state_ = State::ground;
  key(std::string{'\x1B', static_cast<char>(b)}, out);  // Alt with a key
}

void KeyDecoder::scan_csi(unsigned char b, std::chrono::nanoseconds now,
                          std::vector<std::uint16_t>& out) {
  const std::string_view body = std::string_view(seq_).substr(introducer_);
  const bool has_intermediate = !body.empty() && (static_cast<unsigned char>(body.back()) < 0x30);
  // A sequence longer than any key is read to its end but not kept (so it is dropped).
  const bool room = seq_.size() < max_sequence;
  if (b >= 0x30 && b <= 0x3F && !has_intermediate) {
    if (room) seq_ += static_cast<char>(b);
  } else if (b >= 0x20 && b <= 0x2F) {
    // rxvt ends its Shift keys with $ (Esc [ 7 $ is Shift+Home); a mode report has
    // parameters separated by ; before its $ y.
    if (b == '$' && !body.empty() &&
        body.find_first_not_of("0123456789") == std::string_view::npos) {
      state_ = State::ground;
      key(seq_ + ";2~", out);  // the same key in xterm's form, which libtermkey decodes
      return;
    }
    if (room) seq_ += static_cast<char>(b);
  } else if (b >= 0x40 && b <= 0x7E) {
    state_ = State::ground;
    end_csi(b, out);
    return;
  } else {
    // Not a CSI byte: the sequence was cut short (or Alt+[ was typed); the byte is read
    // afresh.
    abandon(body.empty(), now, out);
    scan(b, now, out);
  }
}

void KeyDecoder::end_csi(unsigned char final_byte, std::vector<std::uint16_t>& out) {
  const std::string_view body = std::string_view(seq_).substr(introducer_);
  const bool keyish = body.find_first_not_of("0123456789;") == std::string_view::npos &&
                      std::count(body.begin(), body.end(), ';') <= 2 && body.size() <= 16;
  if (!keyish) {
    // A private marker (< = > ?) or an intermediate byte: device attributes, mode reports,
    // extended cursor reports, kitty's keyboard flags; never a key.
    drop_reply(out);
    return;
  }
  switch (final_byte) {
    case 'R': {
      // A cursor position report (CSI row;col R) looks like F3 with modifiers (CSI 1;5R is
      // Ctrl+F3 to xterm). The host asks for the cursor only at start, so the report is
      // expected only while a request of the host's is unanswered (and not older than it
      // allows); at any other time this is the key.
      while (!cursor_reports_due_.empty() && cursor_reports_due_.front() < started_)
        cursor_reports_due_.pop_front();
      const bool position = body.find(';') != std::string_view::npos;
      if (position && !cursor_reports_due_.empty()) {
        cursor_reports_due_.pop_front();
        drop_reply(out);
        return;
      }
      key(seq_ + static_cast<char>(final_byte), out);
      return;
    }
    case 'n':  // device status report: CSI 0 n is "OK"
      if (body == "0") ++status_replies_;
      drop_reply(out);
      return;
    case '[':
      if (body.empty()) {
        seq_ += '[';
        state_ = State::linux_fkey;
        return;
      }
      drop_reply(out);
      return;
    case 'a':  // rxvt's Shift+arrows, which have no parameters
    case 'b':
    case 'c':  // (CSI c with parameters would be device attributes)
    case 'd':
      if (!body.empty()) {
        drop_reply(out);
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
      key(seq_ + static_cast<char>(final_byte), out);
      return;
    case '~':  // the VT220 keys, CSI number;modifiers ~
    case 'u':  // keys as CSI code;modifiers u
      // Their first parameter names the key: without it libtermkey returns a key whose code
      // it never set.
      if (body.empty() || body.front() == ';') {
        drop_reply(out);
        return;
      }
      key(seq_ + static_cast<char>(final_byte), out);
      return;
    default:  // reports (CSI ... t, y, c), mouse, focus: nothing the keyboard sends
      drop_reply(out);
      return;
  }
}

void KeyDecoder::scan_ss3(unsigned char b, std::chrono::nanoseconds now,
                          std::vector<std::uint16_t>& out) {
  const std::size_t params = seq_.size() - introducer_;
  if (b >= '0' && b <= '9' && params < 3) {
    seq_ += static_cast<char>(b);  // the modifier of older xterms: Esc O 5 P
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    state_ = State::ground;
    if (params == 0) {
      key(seq_ + static_cast<char>(b), out);
    } else if (std::string_view("ABCDEFHPQRS").find(static_cast<char>(b)) !=
               std::string_view::npos) {
      key("\x1B[1;" + seq_.substr(introducer_) + static_cast<char>(b), out);
    } else {
      drop_reply(out);
    }
    return;
  }
  abandon(params == 0, now, out);
  scan(b, now, out);
}

void KeyDecoder::scan_string(unsigned char b, std::chrono::nanoseconds now,
                             std::vector<std::uint16_t>& out) {
  if (state_ == State::string_escape) {
    if (b == '\\') {  // ST
      state_ = State::ground;
      drop_reply(out);
      return;
    }
    // Esc and something else inside: no reply after all.
    seq_.pop_back();
    abandon(true, now, out);
    scan(0x1B, now, out);
    scan(b, now, out);
    return;
  }
  if (b == 0x07) {  // BEL ends OSC replies too
    state_ = State::ground;
    drop_reply(out);
    return;
  }
  if (b == 0x1B) {
    seq_ += '\x1B';
    state_ = State::string_escape;
    return;
  }
  if (b < 0x20 || b == 0x7F) {
    // A control byte (Enter, Tab, ...) is no part of a reply: Esc P and what followed were
    // typed.
    abandon(true, now, out);
    scan(b, now, out);
    return;
  }
  // A string longer than any reply is read to its end but not kept: it was no typing.
  if (seq_.size() < max_string) seq_ += static_cast<char>(b);
}

void KeyDecoder::abandon(bool typed, std::chrono::nanoseconds now,
                         std::vector<std::uint16_t>& out) {
  const std::string rest = seq_.substr(std::min(introducer_, seq_.size()));
  const std::string opening = seq_.substr(0, std::min(introducer_, seq_.size()));
  const bool string = state_ == State::string || state_ == State::string_escape;
  // Only an Esc form is ever typed, and no string longer than any reply.
  if (eight_bit_ || seq_.size() >= max_string) typed = false;
  state_ = State::ground;
  seq_.clear();
  flush_plain(out);
  if (typed) {
    pass((alt_ ? "\x1B" : "") + opening, out);
  } else if (alt_) {
    pass("\x1B", out);  // the Esc before it was one of its own
  }
  alt_ = false;
  eight_bit_ = false;
  // What a typed string introducer was followed by was typed too.
  if (typed && string)
    for (const char c : rest) scan(static_cast<unsigned char>(c), now, out);
}

void KeyDecoder::drop_reply(std::vector<std::uint16_t>& out) {
  seq_.clear();
  eight_bit_ = false;
  if (alt_) {  // an Esc just before a reply was the Esc key
    alt_ = false;
    flush_plain(out);
    pass("\x1B", out);
  }
}

void KeyDecoder::key(std::string_view bytes, std::vector<std::uint16_t>& out) {
  flush_plain(out);
  std::string k = alt_ ? "\x1B" : "";
  k += bytes;
  alt_ = false;
  eight_bit_ = false;
  seq_.clear();
  pass(k, out);
}

void KeyDecoder::flush_plain(std::vector<std::uint16_t>& out) {
  if (plain_.empty()) return;
  pass(plain_, out);
  plain_.clear();
}

void KeyDecoder::pass(std::string_view bytes, std::vector<std::uint16_t>& out) {
  while (!bytes.empty()) {
    const std::size_t taken = termkey_push_bytes(tk_.get(), bytes.data(), bytes.size());
    bytes.remove_prefix(taken);
    drain(false, out);
    if (taken == 0) drain(true, out);
  }
  // Each piece is whole: nothing is left for the library to wait for.
  drain(true, out);
}

void KeyDecoder::drain(bool force, std::vector<std::uint16_t>& out) {
  TermKeyKey k;
  for (;;) {
    const TermKeyResult r =
        force ? termkey_getkey_force(tk_.get(), &k) : termkey_getkey(tk_.get(), &k);
    if (r != TERMKEY_RES_KEY) return;
    translate(tk_.get(), k, out);
  }
}

}  // namespace pc
