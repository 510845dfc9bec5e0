#include "host/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// Everything a signal handler needs, set up before the handlers are installed. Handlers call
// only async-signal-safe functions (write, poll, fcntl, clock_gettime, tcsetattr, sigaction,
// raise, alarm, _exit).
struct Shared {
  int out_fd = -1;
  int settings_fd = -1;
  termios saved{};
  termios raw{};
  char take[256];
  std::size_t take_size = 0;
  char give_back[1024];
  std::size_t give_back_size = 0;
  int wake[2] = {-1, -1};
};

Shared shared;
std::atomic<bool> taken{false};
std::atomic<int> ending{0};
std::atomic<bool> repaint{false};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

constexpr int end_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                 SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};

struct sigaction previous[NSIG];
bool installed[NSIG];

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // a terminal that is gone takes nothing more
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// How long the give-back waits for a terminal that does not read (a stalled link).
constexpr long give_back_deadline_ms = 200;

long monotonic_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Writes what the terminal takes within the deadline and never blocks beyond it. The file
// is the shell's too: its flags are put back as they were. Safe in a signal handler.
void write_within_deadline(int fd, const char* p, std::size_t n) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return;
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const long deadline = monotonic_ms() + give_back_deadline_ms;
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w >= 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) break;
    const long left = deadline - monotonic_ms();
    if (left <= 0) break;
    pollfd out{fd, POLLOUT, 0};
    ::poll(&out, 1, static_cast<int>(left));
  }
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags);
}

void wake_up() {
  if (shared.wake[1] >= 0) {
    const char b = 0;
    [[maybe_unused]] const ssize_t w = ::write(shared.wake[1], &b, 1);
  }
}

// Safe in a signal handler. The settings come first: whatever happens to the bytes (a
// terminal that does not read, a second signal meanwhile), the shell gets its modes back.
void give_back_now() {
  if (!taken.exchange(false)) return;
  ::tcsetattr(shared.settings_fd, TCSANOW, &shared.saved);
  write_within_deadline(shared.out_fd, shared.give_back, shared.give_back_size);
}

void take_again() {
  ::tcsetattr(shared.settings_fd, TCSANOW, &shared.raw);
  write_all(shared.out_fd, shared.take, shared.take_size);
  taken = true;
}

// Ctrl-C, SIGTERM, SIGHUP: the program ends at its next key test or wait, through the normal
// way out; a second signal, or a program that does not get there within a second, ends it
// here.
void on_end_signal(int sig) {
  const int saved_errno = errno;
  const int first = ending.load();
  if (first != 0) {
    give_back_now();
    ::_exit(128 + first);
  }
  ending = sig;
  ::alarm(1);
  wake_up();
  errno = saved_errno;
}

void on_alarm(int) {
  const int sig = ending.load();
  if (sig == 0) return;
  give_back_now();
  ::_exit(128 + sig);
}

void on_crash(int sig) {
  give_back_now();
  ::raise(sig);  // the default action now (SA_RESETHAND, SA_NODEFER)
}

void on_repaint(int) {
  const int saved_errno = errno;
  repaint = true;
  wake_up();
  errno = saved_errno;
}

// Ctrl-Z: the shell gets its terminal back while the program is stopped; on return the
// program takes it again and paints the whole screen.
void on_stop(int) {
  const int saved_errno = errno;
  const bool was_taken = taken.load();
  give_back_now();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  ::sigaction(SIGTSTP, &ours, nullptr);
  if (was_taken) take_again();
  repaint = true;
  wake_up();
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  struct sigaction old {};
  ::sigaction(sig, nullptr, &old);
  // A signal the process was started to ignore (nohup, a background job) stays ignored.
  if (old.sa_handler == SIG_IGN && sig != SIGALRM && sig != SIGWINCH && sig != SIGCONT) return;
  ::sigaction(sig, &sa, &previous[sig]);
  installed[sig] = true;
}

void give_back_at_exit() {
  give_back_now();
}

}  // namespace

TerminalSession::TerminalSession(int in_fd, int out_fd) {
  shared.out_fd = out_fd;
  shared.settings_fd = ::isatty(in_fd) ? in_fd : out_fd;
  if (::tcgetattr(shared.settings_fd, &shared.saved) != 0) return;
  shared.raw = shared.saved;
  termios& t = shared.raw;
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;

  if (::pipe2(shared.wake, O_CLOEXEC | O_NONBLOCK) != 0) shared.wake[0] = shared.wake[1] = -1;
  shared.take_size = shared.give_back_size = 0;
  ending = 0;
  repaint = false;

  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(give_back_at_exit);  // a std::exit() that skips the way out
    at_exit_registered = true;
  }
  for (int sig : end_signals) install(sig, on_end_signal, SA_RESTART);
  for (int sig : crash_signals) install(sig, on_crash, SA_RESETHAND | SA_NODEFER);
  install(SIGALRM, on_alarm, 0);
  install(SIGWINCH, on_repaint, SA_RESTART);
  install(SIGCONT, on_repaint, SA_RESTART);
  install(SIGTSTP, on_stop, SA_RESTART);

  if (::tcsetattr(shared.settings_fd, TCSANOW, &shared.raw) != 0) return;
  taken = true;
  ok_ = true;
}

TerminalSession::~TerminalSession() {
  give_back();
  ::alarm(0);
  for (int sig = 1; sig < NSIG; ++sig)
    if (installed[sig]) {
      ::sigaction(sig, &previous[sig], nullptr);
      installed[sig] = false;
    }
  for (int& fd : shared.wake)
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
}

void TerminalSession::enter(std::string_view take, std::string_view give_back) {
  // The handlers may read these bytes at any moment: block them while they change.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  shared.take_size = std::min(take.size(), sizeof shared.take);
  std::memcpy(shared.take, take.data(), shared.take_size);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  set_give_back(give_back);
  write_all(shared.out_fd, shared.take, shared.take_size);
}

void TerminalSession::set_give_back(std::string_view give_back) {
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  shared.give_back_size = std::min(give_back.size(), sizeof shared.give_back);
  std::memcpy(shared.give_back, give_back.data(), shared.give_back_size);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalSession::give_back() {
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  give_back_now();
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

int TerminalSession::ending_signal() {
  return ending.load();
}

bool TerminalSession::take_repaint() {
  return repaint.exchange(false);
}

int TerminalSession::wake_fd() {
  return shared.wake[0];
}

void TerminalSession::drain_wake() {
  char buf[64];
  if (shared.wake[0] >= 0)
    while (::read(shared.wake[0], buf, sizeof buf) > 0) {
    }
}

}  // namespace host
