// A terminal on a slow link, for end-to-end tests: runs a program on a pseudo-terminal whose
// other end is read no faster than a given rate and fed to libvterm, which answers the
// program's requests as a terminal would. Driven by lines on standard input:
//   screen        the screen's rows as text (trailing blanks cut), then a line "."
//   keys HEX      types the bytes
//   wait MS       waits up to MS ms for the program to end: "exit STATUS" or "running"
// Usage: slow_link BYTES_PER_SECOND ROWS COLUMNS DIR PROGRAM [ARGS...]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vterm_oracle.h"

using namespace std::chrono_literals;

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: slow_link BYTES_PER_SECOND ROWS COLUMNS DIR PROGRAM [ARGS...]\n");
    return 2;
  }
  const double rate = std::atof(argv[1]);
  const int rows = std::atoi(argv[2]);
  const int columns = std::atoi(argv[3]);
  winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &ws);
  if (child < 0) return 2;
  if (child == 0) {
    if (::chdir(argv[4]) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("COLORTERM", "truecolor", 1);
    ::execv(argv[5], argv + 5);
    ::_exit(127);
  }
  Vterm vt(rows, columns);
  std::mutex mutex;
  std::atomic<bool> stop{false};
  std::thread pump([&] {
    auto last = std::chrono::steady_clock::now();
    double budget = 0;
    while (!stop) {
      std::this_thread::sleep_for(2ms);
      const auto now = std::chrono::steady_clock::now();
      budget =
          std::min(budget + rate * std::chrono::duration<double>(now - last).count(), rate / 50);
      last = now;
      const auto most = static_cast<std::size_t>(budget);
      if (most == 0) continue;
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) continue;
      char buf[65536];
      const ssize_t got = ::read(master, buf, std::min(most, sizeof buf));
      if (got <= 0) continue;
      budget -= static_cast<double>(got);
      std::lock_guard lock(mutex);
      vt.feed(std::string_view(buf, static_cast<std::size_t>(got)));
      if (!vt.replies.empty()) {
        [[maybe_unused]] const ssize_t w = ::write(master, vt.replies.data(), vt.replies.size());
        vt.replies.clear();
      }
    }
  });
  int status = -1;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "screen") {
      std::lock_guard lock(mutex);
      for (int r = 0; r < rows; ++r) std::cout << vt.text(r, columns) << "\n";
      std::cout << ".\n" << std::flush;
    } else if (line.starts_with("keys ")) {
      std::string bytes;
      for (std::size_t i = 5; i + 1 < line.size(); i += 2)
        bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
      [[maybe_unused]] const ssize_t w = ::write(master, bytes.data(), bytes.size());
    } else if (line.starts_with("wait ")) {
      const auto until = std::chrono::steady_clock::now() + std::stoi(line.substr(5)) * 1ms;
      while (status < 0 && std::chrono::steady_clock::now() < until) {
        int st = 0;
        if (::waitpid(child, &st, WNOHANG) == child)
          status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        else
          std::this_thread::sleep_for(5ms);
      }
      std::cout << (status < 0 ? std::string("running") : "exit " + std::to_string(status)) << "\n"
                << std::flush;
    }
  }
  // Let the last of the output reach the screen before the end.
  std::this_thread::sleep_for(100ms);
  stop = true;
  pump.join();
  if (status < 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  return 0;
}
