/*
 * Checks the DOS heap's budget, segment:offset addressing, and the ways a program's run can end.
 * The heap and pointer tests work on the machine that the Booted fixture sets up. The Run tests
 * hand a small program function to dos::run with a host that records the final status, then
 * compare that record with the value returned to the caller.
 */
#include "booted.h"
#include "dos/heap.h"

namespace {

TEST_F(Booted, AllocationFailsWhenTheHeapIsSpentAndReleaseGivesItBack) {
  dos::heap().set_budget(1000);
  void* a = dos::heap_alloc(600);
  ASSERT_NE(a, nullptr);
  // 600 of the 1000 bytes are taken, so 400 are left and a second 600 does not fit.
  EXPECT_EQ(dos::heap_alloc(600), nullptr);
  dos::heap_free(a);
  // This fits only if the whole first block came back. Its last byte must read 0, and the 1000
  // bytes in use are this block alone: the refused request cost nothing.
  void* b = dos::heap_alloc(1000);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(b)[999], 0);
  EXPECT_EQ(dos::heap().in_use(), 1000u);
}

TEST_F(Booted, FarPointersNameTheWholeAddressSpace) {
  // An address is segment * 16 + offset: 0x40 * 16 + 0x50 = 0x450. Different pairs can name one
  // byte, as the next line shows with 0xB8000.
  EXPECT_EQ(pc::far(0x40, 0x50), m().memory.data() + 0x450);
  EXPECT_EQ(pc::far(0xB800, 0), pc::far(0xB000, 0x8000));
  *pc::far(0xFFFF, 0xFFFF) = 1;  // the last byte that a seg:off pair reaches
  // 0xFFFF0 + 0xFFFF = 0x10FFEF, which lies above 1 MB and does not wrap round to low memory.
  EXPECT_EQ(m().memory.byte(0x10FFEF), 1);
}

struct RecordingHost : host::HeadlessHost {
  void finish(int status) override { finished = status; }
  // Starts at -1, a status no test here ends with, so a finish that was not called shows.
  int finished = -1;
};

void ends_with_seven() {
  dos::exit(7);
}
void ends_normally() {}
void waits_for_ever() {
  pc::machine().keyboard.read("the test's read");
}

TEST(Run, ExitStatusReachesTheHostAndTheCaller) {
  RecordingHost host;
  EXPECT_EQ(dos::run(ends_with_seven, host, "test"), 7);
  EXPECT_EQ(host.finished, 7);
  // The same host goes from 7 to 0, which shows that finish was called again for the second run.
  EXPECT_EQ(dos::run(ends_normally, host, "test"), 0);
  EXPECT_EQ(host.finished, 0);
}

TEST(Run, AWaitNoKeyCanAnswerEndsTheRunWithAnError) {
  RecordingHost host;
  testing::internal::CaptureStderr();
  EXPECT_EQ(dos::run(waits_for_ever, host, "test"), dos::host_error_status);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the test's read"), std::string::npos) << err;
  EXPECT_EQ(host.finished, dos::host_error_status);
}

void ends_shown() {
  dos::exit_shown(3, "shown on the screen");
}

// A host whose screen someone sees.
struct SeenHost : RecordingHost {
  // The one difference from RecordingHost, so the two runs of the next test differ in nothing but
  // this answer.
  bool screen_seen() const override { return true; }
};

TEST(Run, AShownMessageGoesToStandardErrorWhereNoOneSeesTheScreen) {
  RecordingHost headless;
  testing::internal::CaptureStderr();
  EXPECT_EQ(dos::run(ends_shown, headless, "test"), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "test: shown on the screen\n");
  SeenHost seen;
  testing::internal::CaptureStderr();
  EXPECT_EQ(dos::run(ends_shown, seen, "test"), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
