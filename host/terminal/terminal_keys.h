// Terminal key sequences into BIOS key words, decoded by libtermkey.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct TermKey;

namespace pc {

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
  static constexpr std::chrono::milliseconds esc_timeout{40};

  // Decodes what terminal type `term` sends (xterm, vt220, rxvt, linux, ...; null or unknown
  // types still get the common sequences).
  explicit KeyDecoder(const char* term);
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // Decodes `bytes`, received at `now`; the key words of complete keys are appended to `out`.
  void feed(std::string_view bytes, std::chrono::nanoseconds now, std::vector<std::uint16_t>& out);
  // A sequence left unfinished since before `now` − esc_timeout (a lone Esc) is taken as it
  // stands.
  void expire(std::chrono::nanoseconds now, std::vector<std::uint16_t>& out);
  // When the unfinished sequence times out, if one waits.
  std::optional<std::chrono::nanoseconds> deadline() const;

 private:
  void drain(bool force, std::vector<std::uint16_t>& out);

  struct Free {
    void operator()(TermKey* tk) const;
  };
  std::unique_ptr<TermKey, Free> tk_;
  std::optional<std::chrono::nanoseconds> pending_since_;
};

}  // namespace pc
