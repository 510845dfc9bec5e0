// Terminal input into BIOS key words: the terminal's replies taken out, the keys decoded by
// libtermkey.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TermKey;

namespace pc {

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
  static constexpr std::chrono::milliseconds esc_timeout{40};
  // How long a sequence that has begun (parameters or a string came) may take to end; one that
  // does not end in time is dropped, or typed when it could be keys (Esc P then letters).
  static constexpr std::chrono::milliseconds sequence_timeout{500};

  // Decodes what terminal type `term` sends (xterm, vt220, rxvt, linux, ...; null or unknown
  // types still get the common sequences).
  explicit KeyDecoder(const char* term);
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // Decodes `bytes`, received at `now`; the key words of complete keys are appended to `out`.
  // The terminal's replies (reports, device attributes, mode reports, OSC/DCS/APC/PM/SOS
  // strings) never become keys, whenever they come.
  void feed(std::string_view bytes, std::chrono::nanoseconds now, std::vector<std::uint16_t>& out);
  // A sequence left unfinished past its timeout (a lone Esc) is taken as it stands.
  void expire(std::chrono::nanoseconds now, std::vector<std::uint16_t>& out);
  // When the unfinished sequence times out, if one waits.
  std::optional<std::chrono::nanoseconds> deadline() const;

  // The host has asked for the cursor position: until `until`, the next CSI row;col R is
  // that report rather than a key.
  void expect_cursor_report(std::chrono::nanoseconds until);
  // Device status reports "OK" (CSI 0 n) received since the last call.
  int take_status_replies();

 private:
  enum class State { ground, utf8, escape, csi, linux_fkey, ss3, string, string_escape };

  void scan(unsigned char b, std::chrono::nanoseconds now, std::vector<std::uint16_t>& out);
  void scan_escape(unsigned char b, std::chrono::nanoseconds now, std::vector<std::uint16_t>& out);
  void scan_csi(unsigned char b, std::chrono::nanoseconds now, std::vector<std::uint16_t>& out);
  void scan_ss3(unsigned char b, std::chrono::nanoseconds now, std::vector<std::uint16_t>& out);
  void scan_string(unsigned char b, std::chrono::nanoseconds now, std::vector<std::uint16_t>& out);
  void begin(State s, std::string_view bytes, std::chrono::nanoseconds now);
  void end_csi(unsigned char final_byte, std::vector<std::uint16_t>& out);
  // Gives up the sequence being read: its Esc and introducer as typed keys (`typed`) or
  // nothing, then `rest` read again as ordinary input.
  void abandon(bool typed, std::chrono::nanoseconds now, std::vector<std::uint16_t>& out);
  void drop_reply(std::vector<std::uint16_t>& out);
  // Hands a complete key sequence (after the Alt Esc, if one came) to the library.
  void key(std::string_view bytes, std::vector<std::uint16_t>& out);
  void plain(std::string_view bytes) { plain_ += bytes; }
  void flush_plain(std::vector<std::uint16_t>& out);
  void pass(std::string_view bytes, std::vector<std::uint16_t>& out);
  void drain(bool force, std::vector<std::uint16_t>& out);

  struct Free {
    void operator()(TermKey* tk) const;
  };
  std::unique_ptr<TermKey, Free> tk_;

  State state_ = State::ground;
  std::string seq_;  // the sequence being read, from its Esc (8-bit introducers as Esc forms)
  std::size_t introducer_ = 0;  // bytes of seq_ that open it ("\e[", "\eP", ...)
  bool alt_ = false;            // an Esc came before the sequence: Alt with the key
  bool eight_bit_ = false;      // opened by a C1 byte, which is never typed
  int utf8_left_ = 0;           // continuation bytes the character in seq_ still needs
  std::chrono::nanoseconds started_{0};
  std::string plain_;  // plain keys not yet handed to the library
  std::deque<std::chrono::nanoseconds> cursor_reports_due_;
  int status_replies_ = 0;
};

}  // namespace pc
