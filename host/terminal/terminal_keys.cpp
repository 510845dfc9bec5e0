#include "host/terminal/terminal_keys.h"

#include <termkey.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace pc {

namespace {

std::uint16_t word(int scan, int ch = 0) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

// BIOS scan codes of F1..F12 alone and with Shift, Ctrl, Alt.
constexpr std::array<std::uint8_t, 12> f_plain = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                                  0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
constexpr std::array<std::uint8_t, 12> f_shift = {0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
                                                  0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88};
constexpr std::array<std::uint8_t, 12> f_ctrl = {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63,
                                                 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A};
constexpr std::array<std::uint8_t, 12> f_alt = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D,
                                                0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C};

// The cursor block, alone (Shift gives the same), with Ctrl and with Alt.
enum Cursor { home, up, page_up, left, right, end, down, page_down, insert, del, cursor_keys };
constexpr std::array<std::uint8_t, cursor_keys> c_plain = {0x47, 0x48, 0x49, 0x4B, 0x4D,
                                                           0x4F, 0x50, 0x51, 0x52, 0x53};
constexpr std::array<std::uint8_t, cursor_keys> c_ctrl = {0x77, 0x8D, 0x84, 0x73, 0x74,
                                                          0x75, 0x91, 0x76, 0x92, 0x93};
constexpr std::array<std::uint8_t, cursor_keys> c_alt = {0x97, 0x98, 0x99, 0x9B, 0x9D,
                                                         0x9F, 0xA0, 0xA1, 0xA2, 0xA3};

bool has(int modifiers, int m) {
  return (modifiers & m) != 0;
}

std::uint16_t function_word(int n, int modifiers) {
  // F13..F20 (CSI 25~ .. 34~) are what rxvt and the Linux console send for Shift+F3..F10.
  if (n >= 13 && n <= 20) {
    n -= 10;
    modifiers |= TERMKEY_KEYMOD_SHIFT;
  }
  if (n < 1 || n > 12) return 0;
  const auto i = static_cast<std::size_t>(n - 1);
  if (has(modifiers, TERMKEY_KEYMOD_ALT)) return word(f_alt[i]);
  if (has(modifiers, TERMKEY_KEYMOD_CTRL)) return word(f_ctrl[i]);
  if (has(modifiers, TERMKEY_KEYMOD_SHIFT)) return word(f_shift[i]);
  return word(f_plain[i]);
}

std::uint16_t cursor_word(Cursor c, int modifiers) {
  const auto i = static_cast<std::size_t>(c);
  if (has(modifiers, TERMKEY_KEYMOD_ALT)) return word(c_alt[i]);
  if (has(modifiers, TERMKEY_KEYMOD_CTRL)) return word(c_ctrl[i]);
  return word(c_plain[i]);
}

// Alt with a character key: the key's scan code and no character, as the BIOS gives it.
std::uint16_t alt_word(long cp) {
  if (cp >= '1' && cp <= '9') return word(0x78 + static_cast<int>(cp - '1'));
  if (cp == '0') return word(0x81);
  if (cp == '-') return word(0x82);
  if (cp == '=') return word(0x83);
  if (cp < 0x20 || cp >= 0x7F) return 0;
  const int scan = key::from_ascii(static_cast<std::uint8_t>(cp)) >> 8;
  return scan == 0 ? 0 : word(scan);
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
      return cursor_word(up, modifiers);
    case TERMKEY_SYM_DOWN:
      return cursor_word(down, modifiers);
    case TERMKEY_SYM_LEFT:
      return cursor_word(left, modifiers);
    case TERMKEY_SYM_RIGHT:
      return cursor_word(right, modifiers);
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND:  // the VT220's Find, where its Home is
      return cursor_word(home, modifiers);
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT:  // the VT220's Select, where its End is
      return cursor_word(end, modifiers);
    case TERMKEY_SYM_PAGEUP:
      return cursor_word(page_up, modifiers);
    case TERMKEY_SYM_PAGEDOWN:
      return cursor_word(page_down, modifiers);
    case TERMKEY_SYM_INSERT:
      return cursor_word(insert, modifiers);
    case TERMKEY_SYM_DELETE:
      return cursor_word(del, modifiers);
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
        return cursor_word(up, 0);
      case 'b':
        return cursor_word(down, 0);
      case 'c':
        return cursor_word(right, 0);
      case 'd':
        return cursor_word(left, 0);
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
      return cursor_word(insert, modifiers);
    case 3:
      return cursor_word(del, modifiers);
    case 5:
      return cursor_word(page_up, modifiers);
    case 6:
      return cursor_word(page_down, modifiers);
    case 7:
      return cursor_word(home, modifiers);
    case 8:
      return cursor_word(end, modifiers);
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

void KeyDecoder::drain(bool force, std::vector<std::uint16_t>& out) {
  TermKeyKey k;
  for (;;) {
    const TermKeyResult r =
        force ? termkey_getkey_force(tk_.get(), &k) : termkey_getkey(tk_.get(), &k);
    if (r == TERMKEY_RES_KEY) {
      translate(tk_.get(), k, out);
      continue;
    }
    if (r != TERMKEY_RES_AGAIN) pending_since_.reset();
    return;
  }
}

void KeyDecoder::feed(std::string_view bytes, std::chrono::nanoseconds now,
                      std::vector<std::uint16_t>& out) {
  if (!tk_) return;
  while (!bytes.empty()) {
    const std::size_t taken = termkey_push_bytes(tk_.get(), bytes.data(), bytes.size());
    bytes.remove_prefix(taken);
    drain(false, out);
    if (taken == 0) drain(true, out);  // a full buffer of one unfinished sequence
  }
  if (termkey_get_buffer_remaining(tk_.get()) < termkey_get_buffer_size(tk_.get())) {
    if (!pending_since_) pending_since_ = now;
  }
}

void KeyDecoder::expire(std::chrono::nanoseconds now, std::vector<std::uint16_t>& out) {
  if (tk_ && pending_since_ && now - *pending_since_ >= esc_timeout) drain(true, out);
}

std::optional<std::chrono::nanoseconds> KeyDecoder::deadline() const {
  if (!pending_since_) return std::nullopt;
  return *pending_since_ + esc_timeout;
}

}  // namespace pc
