#include "host/terminal/terminal_keys.h"

#include <termkey.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace host {

namespace {

using pc::key::word;

bool has(int modifiers, int m) {
  return (modifiers & m) != 0;
}

pc::key::Modifiers modifiers_of(int modifiers) {
  return {has(modifiers, TERMKEY_KEYMOD_SHIFT), has(modifiers, TERMKEY_KEYMOD_CTRL),
          has(modifiers, TERMKEY_KEYMOD_ALT)};
}

std::uint16_t function_word(int n, int modifiers) {
  // F13..F20 (CSI 25~ .. 34~) are what rxvt and the Linux console send for Shift+F3..F10.
  if (n >= 13 && n <= 20) {
    n -= 10;
    modifiers |= TERMKEY_KEYMOD_SHIFT;
  }
  return pc::key::function_key(n, modifiers_of(modifiers));
}

std::uint16_t cursor_word(std::uint16_t plain, int modifiers) {
  return pc::key::cursor_key(plain, modifiers_of(modifiers));
}

// Alt with a character key: the key's scan code and no character, as the BIOS gives it.
std::uint16_t alt_word(long cp) {
  return cp >= 0x20 && cp < 0x7F ? pc::key::alt(static_cast<char>(cp)) : 0;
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
    if (cp == 'h' || cp == 'H') return pc::key::backspace;  // ^H, the other Backspace
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'))
      return pc::key::ctrl(static_cast<char>(cp));
    if (cp == ' ' || cp == '@') return pc::key::word(0x03);  // Ctrl+2, the NUL key
    if (cp == '\\' || cp == ']' || cp == '^' || cp == '_')
      return pc::key::from_ascii(static_cast<std::uint8_t>(cp & 0x1F));
  }
  if (cp >= 0 && cp < 0x80) return pc::key::from_ascii(static_cast<std::uint8_t>(cp));
  // A character beyond ASCII comes as its code-page-437 byte with no scan code, as Alt and
  // the keypad type it on the PC.
  if (const auto b = pc::unicode_to_cp437(static_cast<char32_t>(cp))) return pc::key::word(0, *b);
  return 0;
}

std::uint16_t keysym_word(TermKeySym sym, int modifiers) {
  const bool ctrl = has(modifiers, TERMKEY_KEYMOD_CTRL);
  const bool alt = has(modifiers, TERMKEY_KEYMOD_ALT);
  switch (sym) {
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL:
      return alt ? pc::key::word(0x0E) : ctrl ? word(0x0E, 0x7F) : pc::key::backspace;
    case TERMKEY_SYM_TAB:
      if (has(modifiers, TERMKEY_KEYMOD_SHIFT)) return pc::key::shift_tab;
      return alt ? word(0xA5) : ctrl ? word(0x94) : pc::key::tab;
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER:
      return alt ? word(0x1C) : ctrl ? word(0x1C, 0x0A) : pc::key::enter;
    case TERMKEY_SYM_ESCAPE:
      return pc::key::esc;
    case TERMKEY_SYM_SPACE:
      return pc::key::space;
    case TERMKEY_SYM_UP:
      return cursor_word(pc::key::up, modifiers);
    case TERMKEY_SYM_DOWN:
      return cursor_word(pc::key::down, modifiers);
    case TERMKEY_SYM_LEFT:
      return cursor_word(pc::key::left, modifiers);
    case TERMKEY_SYM_RIGHT:
      return cursor_word(pc::key::right, modifiers);
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND:  // the VT220's Find, where its Home is
      return cursor_word(pc::key::home, modifiers);
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT:  // the VT220's Select, where its End is
      return cursor_word(pc::key::end, modifiers);
    case TERMKEY_SYM_PAGEUP:
      return cursor_word(pc::key::page_up, modifiers);
    case TERMKEY_SYM_PAGEDOWN:
      return cursor_word(pc::key::page_down, modifiers);
    case TERMKEY_SYM_INSERT:
      return cursor_word(pc::key::insert, modifiers);
    case TERMKEY_SYM_DELETE:
      return cursor_word(pc::key::del, modifiers);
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
        return cursor_word(pc::key::up, 0);
      case 'b':
        return cursor_word(pc::key::down, 0);
      case 'c':
        return cursor_word(pc::key::right, 0);
      case 'd':
        return cursor_word(pc::key::left, 0);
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
      return cursor_word(pc::key::insert, modifiers);
    case 3:
      return cursor_word(pc::key::del, modifiers);
    case 5:
      return cursor_word(pc::key::page_up, modifiers);
    case 6:
      return cursor_word(pc::key::page_down, modifiers);
    case 7:
      return cursor_word(pc::key::home, modifiers);
    case 8:
      return cursor_word(pc::key::end, modifiers);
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
        out.push_back(pc::key::esc);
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

// What the terminal sends is taken apart by the reply filter before libtermkey sees any of it,
// for two reasons. libtermkey 0.22 crashes on a CSI sequence with an intermediate byte and a
// final in ABCDEFHPQRSZ (Esc [ SP C), and returns a half-filled key for one with a private
// marker (Esc [ ? B); and it takes the terminal's replies for keys (a cursor report is F3). So
// the library gets only whole characters and whole sequences of the kinds keys are sent as,
// one at a time.

void KeyDecoder::feed(std::string_view bytes, std::chrono::nanoseconds now,
                      std::vector<std::uint16_t>& out) {
  if (!tk_) return;
  out_ = &out;
  filter_.feed(bytes, now, *this);
  out_ = nullptr;
}

void KeyDecoder::expire(std::chrono::nanoseconds now, std::vector<std::uint16_t>& out) {
  if (!tk_) return;
  out_ = &out;
  filter_.expire(now, *this);
  out_ = nullptr;
}

void KeyDecoder::keys(std::string_view piece) {
  if (piece.front() == '\x1B') {  // one key sequence, Alt's Esc and all
    pass(piece, *out_);
    return;
  }
  // In a run of characters printable ASCII is the same key whatever the terminal: taken
  // without the library, so that a flood of typing (a paste) costs little.
  const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
  while (!piece.empty()) {
    std::size_t n = 0;
    for (; n < piece.size() && printable(piece[n]); ++n)
      out_->push_back(pc::key::from_ascii(static_cast<std::uint8_t>(piece[n])));
    piece.remove_prefix(n);
    std::size_t m = 0;
    while (m < piece.size() && !printable(piece[m])) ++m;
    if (m > 0) pass(piece.substr(0, m), *out_);
    piece.remove_prefix(m);
  }
}

void KeyDecoder::reply(std::string_view sequence) {
  if (reply_observer_) reply_observer_(sequence);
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

}  // namespace host
