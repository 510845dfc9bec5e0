// A test fixture: a freshly booted PC on the headless host.
#pragma once

#include <gtest/gtest.h>

#include "dos/program.h"
#include "host/headless.h"
#include "pc/machine.h"

// The machine booted, and DOS started on it, as for a program.
class Booted : public ::testing::Test {
 protected:
  Booted() { dos::start(host); }

  pc::Machine& m() { return pc::machine(); }
  host::HeadlessHost host;
};
