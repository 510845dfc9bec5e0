/*
 * Checks that pc::delay keeps to deadlines on the virtual clock, so that work done between waits
 * does not add to the total.
 */
#include <chrono>

#include "booted.h"
#include "pc/keys.h"

using namespace std::chrono_literals;

namespace {

TEST_F(Booted, AThousandOneMillisecondWaitsTakeExactlyOneSecond) {
  const auto start = host.now();
  for (int i = 0; i < 1000; ++i) pc::delay(1);
  EXPECT_EQ(host.now() - start, 1000ms);
}

TEST_F(Booted, WaitsKeepTheirDeadlinesAcrossWork) {
  pc::delay(10);
  host.advance(4ms);  // work between the waits
  pc::delay(10);
  // The second wait ends at 10 + 10 ms and absorbs the 4 ms of work, instead of ending at 24.
  EXPECT_EQ(host.now(), 20ms);
}

TEST_F(Booted, ADeadlineLeftFarBehindCountsFromNow) {
  pc::delay(10);
  host.advance(5s);  // the program waited for a key, say
  pc::delay(10);
  // The old deadline of 20 ms is long past, so the wait starts from 5.010 s.
  EXPECT_EQ(host.now(), 5s + 20ms);
}

TEST_F(Booted, ZeroWaitReturnsAtOnce) {
  pc::delay(0);
  EXPECT_EQ(host.now(), 0ms);
}

TEST_F(Booted, SpentTimeAddsUpAndWaitsAreCountedAfterIt) {
  for (int i = 0; i < 3000; ++i) m().clock.spend(1us);
  pc::delay(1);
  EXPECT_EQ(host.now(), 4ms);
}

}  // namespace
