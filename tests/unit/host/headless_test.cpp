/*
 * Drives the headless host through its ways of supplying keys: none at all, a hook called on
 * waits, and keys timed on a virtual clock. Blocking reads jump that clock ahead, while polling
 * loops move it with pc::delay, so no real time needs to pass.
 */
#include <chrono>

#include "booted.h"
#include "pc/keys.h"

using namespace std::chrono_literals;

namespace {

TEST_F(Booted, AWaitWithNoScriptAndNoHookIsAnErrorThatSaysWhere) {
  try {
    m().keyboard.read("the pause bar");
    FAIL() << "the read returned";
  } catch (const pc::HostError& e) {
    EXPECT_NE(std::string(e.what()).find("the pause bar"), std::string::npos) << e.what();
  }
}

TEST_F(Booted, TheHookIsCalledWhenTheProgramWaitsAndMayPressKeys) {
  int calls = 0;
  host.on_wait = [&] {
    ++calls;
    host.press(pc::key::esc);
  };
  EXPECT_EQ(m().keyboard.read("a read"), pc::key::esc);
  EXPECT_EQ(calls, 1);
}

TEST_F(Booted, ATimedKeyArrivesWhenTheVirtualClockReachesIt) {
  host.press_at(90ms, pc::key::enter);
  int tests = 0;
  while (!m().keyboard.key_waiting()) {
    pc::delay(30);
    ++tests;
  }
  // The clock stands at 30, 60 and 90 ms after the three delays, and the fourth test finds the
  // key.
  EXPECT_EQ(tests, 3);
  EXPECT_EQ(host.now(), 90ms);
}

TEST_F(Booted, ABlockingReadJumpsToTheNextTimedKey) {
  host.press_at(2s, pc::key::f1);
  EXPECT_EQ(m().keyboard.read("a read"), pc::key::f1);
  EXPECT_EQ(host.now(), 2s);
}

TEST_F(Booted, APollingLoopThatNoKeyEndsIsStoppedByTheIdleLimit) {
  host.idle_limit = 10s;
  EXPECT_THROW(
      {
        while (!m().keyboard.key_waiting()) pc::delay(30);
      },
      pc::HostError);
  EXPECT_LT(host.now(), 11s);
}

TEST_F(Booted, APollingLoopGetsTheHookOnceAWhile) {
  int calls = 0;
  host.on_wait = [&] {
    // Only the third call presses a key, so the loop cannot end sooner.
    if (++calls == 3) host.press(pc::key::space);
  };
  while (!m().keyboard.key_waiting()) pc::delay(30);
  EXPECT_EQ(calls, 3);
  EXPECT_GE(host.now(), 200ms);
}

}  // namespace
