// A test fixture: a freshly booted PC whose standard input is redirected from a string, through
// a pipe that is then closed, so that its end comes after the string.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "dos/program.h"
#include "host/headless.h"
#include "pc/machine.h"

class RedirectedStdin : public ::testing::Test {
 protected:
  void start(const std::string& bytes) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds[1]);
    read_end = fds[0];
    host = std::make_unique<host::HeadlessHost>(read_end);
    dos::start(*host);
  }
  ~RedirectedStdin() override {
    if (read_end >= 0) ::close(read_end);
  }

  int read_end = -1;
  std::unique_ptr<host::HeadlessHost> host;
};
