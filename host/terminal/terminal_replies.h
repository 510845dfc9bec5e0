// What the terminal sends, taken apart by its structure (ECMA-48): the keys typed, and the
// terminal's replies to the host's questions, which never become keys.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class ReplyFilter {
 public:
  // How long a lone Esc waits for the rest of a sequence before it counts as the Esc key; also
  // how long an Esc inside a string waits before it counts as the string's end (rxvt-unicode
  // ends its replies with a bare Esc).
  static constexpr std::chrono::milliseconds esc_timeout{40};
  // How long a sequence that has begun (parameters or a string came) may take to end. One that
  // does not end in time is dropped, or typed when it could be keys (Esc P then letters); the
  // rest of one dropped is dropped too, up to its end or until the bytes pause this long.
  static constexpr std::chrono::milliseconds sequence_timeout{500};

  class Sink {
   public:
    // Bytes that are keys, each piece whole: a run of characters, or one key sequence (with
    // the Esc of Alt before it).
    virtual void keys(std::string_view piece) = 0;
    // One reply of the terminal's: Esc, its introducer and body; a CSI with its final byte, a
    // string (OSC, DCS, APC, PM, SOS) without its terminator. 8-bit forms come as Esc forms.
    virtual void reply(std::string_view sequence) = 0;

   protected:
    ~Sink() = default;
  };

  // Reads `bytes`, received at `now`.
  void feed(std::string_view bytes, std::chrono::nanoseconds now, Sink& sink);
  // A sequence left unfinished past its timeout (a lone Esc) is taken as it stands.
  void expire(std::chrono::nanoseconds now, Sink& sink);
  // When the unfinished sequence times out, if one waits.
  std::optional<std::chrono::nanoseconds> deadline() const;

  // The host has asked for the cursor position: until `until`, the next CSI 1;c R is that
  // report rather than a key (a report of any other row is one whenever it comes).
  void expect_cursor_report(std::chrono::nanoseconds until);
  // Device status reports "OK" (CSI 0 n) received since the last call.
  int take_status_replies();

 private:
  enum class State { ground, utf8, escape, csi, linux_fkey, ss3, string, string_escape };

  void scan(unsigned char b);
  void scan_escape(unsigned char b);
  void scan_csi(unsigned char b);
  void scan_ss3(unsigned char b);
  void scan_string(unsigned char b);
  void scan_tail(unsigned char b);
  void begin(State s, std::string_view bytes);
  void end_csi(unsigned char final_byte);
  void end_string();
  // Reads the byte after the Esc that ended a string.
  void after_string_escape(unsigned char b);
  // Whether the string read so far is one of the replies a terminal sends.
  bool string_is_reply() const;
  // Gives up the sequence being read: its Esc and introducer as typed keys (`typed`) or
  // nothing, then, for a typed string, what followed read again as ordinary input.
  void abandon(bool typed);
  // Drops the sequence being read, and the rest of it as it comes (its tail).
  void drop_with_tail();
  void drop_reply();
  // Hands the sequence in seq_ on as a reply.
  void report();
  // Hands a complete key sequence (after the Alt Esc, if one came) on.
  void key(std::string_view bytes);
  void flush_plain();
  void pass(std::string_view bytes);

  Sink* sink_ = nullptr;  // while feeding or expiring
  std::chrono::nanoseconds now_{0};
  State state_ = State::ground;
  std::string seq_;  // the sequence being read, from its Esc (8-bit introducers as Esc forms)
  std::size_t introducer_ = 0;  // bytes of seq_ that open it ("\e[", "\eP", ...)
  std::size_t length_ = 0;      // bytes of the sequence read, kept or not
  bool alt_ = false;            // an Esc came before the sequence: Alt with the key
  bool eight_bit_ = false;      // opened by a C1 byte, which is never typed
  bool malformed_ = false;      // a CSI with a parameter byte after an intermediate
  bool tail_ = false;           // the rest of a sequence given up on: dropped as it comes
  bool tail_of_reply_ = false;  // ... of a reply (an Esc ends it) rather than of a flood
  int utf8_left_ = 0;           // continuation bytes the character in seq_ still needs
  std::chrono::nanoseconds started_{0};
  std::chrono::nanoseconds last_byte_{0};                        // of a tail
  std::chrono::nanoseconds esc_at_{0};                           // of an Esc inside a string
  std::chrono::nanoseconds last_reply_{-std::chrono::hours(1)};  // when the last reply ended
  std::string plain_;                                            // plain keys not yet handed on
  std::deque<std::chrono::nanoseconds> cursor_reports_due_;
  int status_replies_ = 0;
};

}  // namespace host
