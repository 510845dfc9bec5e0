// A test fixture: a freshly booted PC on the headless host.
#pragma once

#include <gtest/gtest.h>

#include "pc/host/headless.h"
#include "pc/machine.h"

class Booted : public ::testing::Test {
 protected:
  Booted() { pc::machine().boot(host); }

  pc::Machine& m() { return pc::machine(); }
  pc::HeadlessHost host;
};
