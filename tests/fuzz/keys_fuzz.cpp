// The terminal host's key path on the fuzz input: bytes as the terminal sends them, in reads
// of varying size and timing, into key words. Whatever the bytes, it returns; every key word
// is a key (not 0); and once the timeouts have passed nothing is left waiting.
//
// The first byte chooses the terminal type and whether a cursor report is awaited. Then each
// read is a byte of header (its length 1..32 and how many milliseconds after the last read it
// comes, 0..7) and its bytes.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/terminal/terminal_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const terms[] = {"xterm", "xterm-256color", "rxvt",    "linux",
                                      "vt220", "screen",         "unknown", ""};
  const std::uint8_t options = data[0];
  host::KeyDecoder decoder(terms[options & 7]);
  std::chrono::nanoseconds now{0};
  if ((options & 8) != 0) decoder.expect_cursor_report(std::chrono::seconds(1));

  std::vector<std::uint16_t> out;
  std::size_t at = 1;
  while (at < size) {
    const std::uint8_t header = data[at++];
    const std::size_t length = std::min<std::size_t>((header & 0x1F) + 1, size - at);
    now += std::chrono::milliseconds(header >> 5);
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at), length), now, out);
    at += length;
    decoder.expire(now, out);
  }
  // What followed a string introducer that was typed is read afresh when it is given up, and
  // may begin a sequence of its own, a shorter one each time: at most one round a byte.
  for (std::size_t round = 1; round <= size + 1 && decoder.deadline(); ++round)
    decoder.expire(now + std::chrono::hours(round), out);
  if (decoder.deadline()) {
    std::fprintf(stderr, "keys_fuzz: a sequence still waits after every timeout\n");
    std::abort();
  }
  for (const std::uint16_t w : out)
    if (w == 0) {
      std::fprintf(stderr, "keys_fuzz: a key word of 0\n");
      std::abort();
    }
  return 0;
}
