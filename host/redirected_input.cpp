/*
 * Turns bytes read from a descriptor into queued keys: poll() tries once without blocking and
 * wait() blocks again and again, both through read_some(), which hands each block it reads to
 * feed().
 */
#include "host/redirected_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "pc/keys.h"

namespace host {

void RedirectedInput::feed(const std::uint8_t* bytes, std::size_t n, pc::Keyboard& keyboard) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = bytes[i];
    const bool lf_after_cr = after_cr_ && b == '\n';
    // Kept between calls, so a CR LF split over two reads is still one Enter; CR LF LF gives two.
    after_cr_ = b == '\r';
    if (lf_after_cr) continue;
    keyboard.push((b == '\r' || b == '\n') ? pc::key::enter : pc::key::from_ascii(b));
  }
}

bool RedirectedInput::read_some(pc::Keyboard& keyboard, int timeout_ms) {
  if (ended_) return false;
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeout_ms);
  if (ready < 0 && errno == EINTR) return false;
  if (ready == 0) return false;
  std::uint8_t bytes[4096];
  ssize_t got;
  do {
    got = ::read(fd_, bytes, sizeof bytes);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  const std::size_t before = keyboard.queued();
  feed(bytes, static_cast<std::size_t>(got), keyboard);
  return keyboard.queued() > before;
}

bool RedirectedInput::poll(pc::Keyboard& keyboard) {
  return read_some(keyboard, 0);
}

void RedirectedInput::wait(pc::Keyboard& keyboard) {
  // A read can queue nothing, as when its only byte is the LF after an earlier CR, so the count
  // decides.
  const std::size_t before = keyboard.queued();
  while (!ended_ && keyboard.queued() == before) read_some(keyboard, -1);
}

}  // namespace host
