#include "host/terminal/terminal_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace host {

using namespace std::chrono_literals;

namespace {

// How long a frame waits for the terminal to answer the status request after the one before
// it; past that the host paints again (a terminal that stopped answering, or a frame larger
// than the link carries in that time).
constexpr std::chrono::nanoseconds status_timeout = 1s;
constexpr std::string_view status_request = "\x1B[5n";

timespec to_timespec(std::chrono::nanoseconds d) {
  if (d < 0ns) d = 0ns;
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  return {static_cast<time_t>(s.count()), static_cast<long>((d - s).count())};
}

}  // namespace

TerminalWriter::TerminalWriter(int output_fd, Clock clock)
    : output_fd_(output_fd), clock_(std::move(clock)) {
  own_fd_ = ::open(("/proc/self/fd/" + std::to_string(output_fd)).c_str(),
                   O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (own_fd_ >= 0 && !::isatty(own_fd_)) {
    ::close(own_fd_);
    own_fd_ = -1;
  }
}

TerminalWriter::~TerminalWriter() {
  if (own_fd_ >= 0) ::close(own_fd_);
}

void TerminalWriter::write(std::string_view bytes) {
  if (dead_) return;
  if (own_fd_ >= 0) {
    unsent_ += bytes;
    flush();
    return;
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0 && !dead_) {
    const ssize_t w = ::write(output_fd_, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{output_fd_, POLLOUT, 0};
        ::poll(&out, 1, 100);
        continue;
      }
      dead_ = true;  // the terminal is gone
      return;
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
}

void TerminalWriter::flush() {
  std::size_t done = 0;
  while (done < unsent_.size()) {
    const ssize_t w = ::write(own_fd_, unsent_.data() + done, unsent_.size() - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && errno == EAGAIN) {
      break;  // the terminal has not read enough yet
    } else {
      dead_ = true;  // the terminal is gone
      unsent_.clear();
      return;
    }
  }
  unsent_.erase(0, done);
  // A status request counts from when the terminal took it.
  if (done > 0 && unsent_.empty() && unanswered_ > 0) asked_ = clock_();
}

void TerminalWriter::flush_within(std::chrono::nanoseconds most) {
  const auto until = clock_() + most;
  for (;;) {
    flush();
    const auto left = until - clock_();
    if (unsent_.empty() || dead_ || left <= 0ns) return;
    pollfd out{own_fd_, POLLOUT, 0};
    const timespec ts = to_timespec(left);
    ::ppoll(&out, 1, &ts, nullptr);
  }
}

// On a slow link the terminal reads frames more slowly than they come, and a pseudo-terminal
// hides how much waits unread (TIOCOUTQ reads 0 there). So the terminal itself is asked: each
// frame is followed by a status request, and the next frame waits for its answer, which comes
// once the frame has been read. What changes meanwhile is painted in one frame from the newest
// state (the presenter sends what differs from what it last sent), so that output never
// queues up behind the program's time and keys are answered at once on any link.
bool TerminalWriter::behind(std::chrono::nanoseconds t) {
  if (!answers_status_ || unanswered_ == 0) return false;
  if (t - asked_ < status_timeout) return true;
  // No answer in time: a frame larger than the link carries in that time, or a terminal that
  // does not answer these after all (then it is not waited for until it does).
  if (!answered_) answers_status_ = false;
  return false;
}

void TerminalWriter::ask_status(std::chrono::nanoseconds t) {
  if (unanswered_ > 0 && t - asked_ < status_timeout) return;
  write(status_request);
  ++unanswered_;
  asked_ = t;
}

void TerminalWriter::answered(int count) {
  if (count <= 0) return;
  unanswered_ = std::max(0, unanswered_ - count);
  answers_status_ = answered_ = true;
}

bool TerminalWriter::awaiting(std::chrono::nanoseconds t) const {
  return answers_status_ && unanswered_ > 0 && t - asked_ < status_timeout;
}

std::chrono::nanoseconds TerminalWriter::awaited_until() const {
  return asked_ + status_timeout;
}

}  // namespace host
