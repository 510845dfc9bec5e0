// Terminal input into BIOS key words: the terminal's replies taken out (ReplyFilter), the keys
// decoded by libtermkey.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/terminal_replies.h"

struct TermKey;

namespace host {

class KeyDecoder final : private ReplyFilter::Sink {
 public:
  // How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
  static constexpr std::chrono::milliseconds esc_timeout = ReplyFilter::esc_timeout;
  // How long a sequence that has begun may take to end (see ReplyFilter).
  static constexpr std::chrono::milliseconds sequence_timeout = ReplyFilter::sequence_timeout;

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
  std::optional<std::chrono::nanoseconds> deadline() const { return filter_.deadline(); }

  // The host has asked for the cursor position: until `until`, the next CSI 1;c R is that
  // report rather than a key.
  void expect_cursor_report(std::chrono::nanoseconds until) { filter_.expect_cursor_report(until); }
  // Device status reports "OK" (CSI 0 n) received since the last call.
  int take_status_replies() { return filter_.take_status_replies(); }
  // Each reply of the terminal's, whole, is shown to `observer` too (the host's probe reads
  // its answers so); an empty function stops that.
  void observe_replies(std::function<void(std::string_view)> observer) {
    reply_observer_ = std::move(observer);
  }

 private:
  // ReplyFilter::Sink
  void keys(std::string_view piece) override;
  void reply(std::string_view sequence) override;

  // Hands a whole piece to the library and takes the keys it decodes.
  void pass(std::string_view bytes, std::vector<std::uint16_t>& out);
  void drain(bool force, std::vector<std::uint16_t>& out);

  struct Free {
    void operator()(TermKey* tk) const;
  };
  std::unique_ptr<TermKey, Free> tk_;
  ReplyFilter filter_;
  std::vector<std::uint16_t>* out_ = nullptr;  // while feeding or expiring
  std::function<void(std::string_view)> reply_observer_;
};

}  // namespace host
