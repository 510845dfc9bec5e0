/*
 * Feeds bytes through a redirected standard input and checks the keys, lines and DOS calls a
 * program gets from them. A test first gives its input to start(), then reads it from the
 * machine's one keyboard, either as key words or through line(), which runs the line editor with
 * an echo that only records. Each read uses up input, so the order of the expectations matters.
 * The last test needs no standard input and hands its bytes straight to the feed.
 */
#include <unistd.h>

#include <string>

#include "booted.h"
#include "dos/console.h"
#include "pc/keys.h"
#include "pc/regs.h"
#include "redirected_stdin.h"
#include "rtl/console/line_input.h"

namespace {

using Redirected = RedirectedStdin;

// Keeps the echoed text in memory; erase() needs at least one character shown, as pop_back on an
// empty string is undefined.
struct NoEcho : rtl::LineEcho {
  void put(std::uint8_t ch) override { shown += static_cast<char>(ch); }
  void erase() override { shown.pop_back(); }
  void end_line() override { ++lines; }
  std::string shown;
  int lines = 0;
};

// The capacity counts the closing NUL, so 5 leaves four characters; it must not exceed the 80
// bytes of buf.
std::string line(std::size_t capacity = 60) {
  char buf[80];
  NoEcho echo;
  rtl::read_line(buf, capacity, echo);
  return buf;
}

// CR LF, a lone LF and a lone CR each give one Enter, so the CR LF pair must not yield two.
TEST_F(Redirected, BytesAreKeysAndEveryKindOfLineEndIsOneEnter) {
  start("aB\r\nc\nd\re\x1b\x08");
  pc::Keyboard& kb = pc::machine().keyboard;
  const std::uint16_t want[] = {
      0x1E61, 0x3042,         pc::key::enter, 0x2E63,       pc::key::enter,
      0x2064, pc::key::enter, 0x1265,         pc::key::esc, pc::key::backspace};
  for (std::uint16_t w : want) EXPECT_EQ(kb.read("test"), w);
}

TEST_F(Redirected, LinesAreLinesAndTheLastLineNeedsNoLineEnd) {
  start("Handle\r\nName Here\nlast");
  EXPECT_EQ(line(), "Handle");
  EXPECT_EQ(line(), "Name Here");
  EXPECT_EQ(line(), "last");
  EXPECT_EQ(line(), "") << "every line after the end is empty";
  EXPECT_EQ(line(), "");
}

TEST_F(Redirected, ALineKeepsItsCapacityAndBackspaceTakesBack) {
  start("abcdefgh\nxy\x08z\n");
  // The letters that do not fit are used up with their line: the next read starts at "xy", not at
  // "efgh".
  EXPECT_EQ(line(5), "abcd");
  EXPECT_EQ(line(), "xz");
}

TEST_F(Redirected, AtTheEndAKeyTestSaysYesAndReadsGiveEsc) {
  start("k");
  pc::Keyboard& kb = pc::machine().keyboard;
  EXPECT_EQ(kb.read("test"), 0x256B);
  EXPECT_TRUE(kb.key_waiting());
  EXPECT_EQ(kb.read("test"), pc::key::esc);
  pc::Regs r;
  // DOS function 0Bh answers FFh when a key is ready, and 07h reads one without echo, so both must
  // agree with the keyboard's own view of the end.
  r.ah = 0x0B;
  pc::int86(0x21, r);
  EXPECT_EQ(r.al, 0xFF);
  r.ah = 0x07;
  pc::int86(0x21, r);
  EXPECT_EQ(r.al, 0x1B);
  EXPECT_TRUE(kb.input_ended());
}

TEST_F(Redirected, AProgramThatReadsForEverAfterTheEndIsStopped) {
  start("");
  pc::Keyboard& kb = pc::machine().keyboard;
  // The exception is the only way out of this loop; without it the test would hang.
  EXPECT_THROW(
      {
        for (;;) kb.read("a loop that ignores Esc");
      },
      pc::HostError);
}

TEST(RedirectedFeed, AllBytesBecomeKeyWords) {
  host::RedirectedInput in(-1);
  pc::Keyboard kb;
  std::uint8_t bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  in.feed(bytes, 256, kb);
  ASSERT_EQ(kb.queued(), 256u);
  for (int i = 0; i < 256; ++i) {
    const std::uint16_t k = kb.read("test");
    // Only LF changes, to CR. LF (10) comes before CR (13) here, so no CR LF pair forms and all
    // 256 bytes give a key.
    const std::uint8_t want = (i == '\n') ? '\r' : static_cast<std::uint8_t>(i);
    EXPECT_EQ(k & 0xFF, want) << i;
  }
}

}  // namespace
