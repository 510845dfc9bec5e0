/*
 * Checks the way a key takes from the host through the machine's keyboard queue to the DOS and
 * BIOS calls that read it. A key travels as one 16-bit word, and DOS reads hand it out as
 * characters, two of them when the low byte is zero. The tests that queue keys share one machine,
 * so each boots it with its own host first. The rest covers how often the host is asked for input,
 * the key words themselves and a full queue.
 */
#include <string_view>
#include <vector>

#include "booted.h"
#include "pc/keys.h"
#include "pc/regs.h"

namespace {

// Only AL comes back: the character for the reads 07h and 08h, FFh or 00h for the test 0Bh.
std::uint8_t dos(std::uint8_t function) {
  pc::Regs r;
  r.ah = function;
  pc::int86(0x21, r);
  return r.al;
}

TEST_F(Booted, DosReadGivesAnExtendedKeyAsZeroThenItsScanCode) {
  host.press(pc::key::down);
  host.press(pc::key::from_ascii('a'));
  EXPECT_EQ(dos(0x07), 0x00);
  EXPECT_EQ(dos(0x0B), 0xFF) << "the scan code counts as a waiting character";
  EXPECT_EQ(dos(0x07), 0x50);
  EXPECT_EQ(dos(0x07), 'a');
  EXPECT_EQ(dos(0x0B), 0x00);
}

TEST_F(Booted, DosKeyTestReportsAWaitingKeyWithoutTakingIt) {
  EXPECT_EQ(dos(0x0B), 0x00);
  host.press(pc::key::enter);
  EXPECT_EQ(dos(0x0B), 0xFF);
  EXPECT_EQ(dos(0x0B), 0xFF);
  EXPECT_EQ(m().keyboard.queued(), 1u);
  EXPECT_EQ(dos(0x08), 0x0D);
}

TEST_F(Booted, BiosReadReturnsTheWholeKeyWordAndTestPeeks) {
  host.press(pc::key::f10);
  pc::Regs r;
  // Function 01h only looks: it clears the zero flag when a key waits and gives its word, here
  // F10's scan code 44h over a zero character.
  r.ah = 0x01;
  pc::int86(0x16, r);
  EXPECT_FALSE(r.zero);
  EXPECT_EQ(r.ax(), 0x4400);
  r = {};
  r.ah = 0x00;
  pc::int86(0x16, r);
  EXPECT_EQ(r.ax(), 0x4400);
  r = {};
  r.ah = 0x01;
  pc::int86(0x16, r);
  EXPECT_TRUE(r.zero);
}

// A host whose keys arrive only when it is asked for input, counting how often it is asked.
class CountingHost : public pc::Host {
 public:
  void poll_input() override {
    ++polls;
    for (const std::uint16_t k : arriving) pc::machine().keyboard.push(k);
    arriving.clear();
  }
  // Throwing makes a read on an empty queue fail the test instead of waiting forever.
  void wait_for_key(std::string_view) override { throw pc::HostError("no key"); }
  std::chrono::nanoseconds now() override { return {}; }
  void wait_until(std::chrono::nanoseconds) override {}

  int polls = 0;
  std::vector<std::uint16_t> arriving;
};

TEST(KeyTests, TheHostIsAskedEveryStrideTestsAndAKeyAnswersEveryTest) {
  CountingHost host;
  pc::machine().boot(host);
  pc::Keyboard& kb = pc::machine().keyboard;
  kb.set_poll_stride(4);
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(kb.char_waiting());
  // 12 tests at a stride of 4 make 3 looks, the last on the twelfth, so the key set next is found
  // on the fourth test from here.
  EXPECT_EQ(host.polls, 3);

  host.arriving = {pc::key::down};
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(kb.char_waiting()) << "not asked yet";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(kb.char_waiting()) << "the key waits until read";
  EXPECT_TRUE(kb.key_waiting());
  EXPECT_EQ(kb.read_char("test"), 0x00);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(kb.char_waiting()) << "its scan code waits";
  EXPECT_EQ(kb.read_char("test"), 0x50);

  const int polls = host.polls;
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(kb.char_waiting());
  // Eight tests at this stride need about two looks; a third is allowed for where the reads left
  // the count.
  EXPECT_LE(host.polls - polls, 3) << "back to one look every stride";
  kb.poll_soon();
  host.arriving = {pc::key::esc};
  EXPECT_TRUE(kb.char_waiting()) << "poll_soon makes the next test ask";
  kb.read("test");
}

TEST(KeyWords, UsKeyboardTable) {
  struct Case {
    std::uint8_t ch;
    std::uint16_t word;
  };
  // The high byte is the key's scan code, the low byte its character: a and A share 1Eh, and 03h
  // (Ctrl-C) has the scan code of c, 2Eh. E4h gets scan code 0.
  const Case cases[] = {
      {'a', 0x1E61},  {'A', 0x1E41},  {'z', 0x2C7A},  {'Z', 0x2C5A},  {'1', 0x0231},
      {'!', 0x0221},  {'0', 0x0B30},  {')', 0x0B29},  {'-', 0x0C2D},  {'_', 0x0C5F},
      {'=', 0x0D3D},  {'+', 0x0D2B},  {'[', 0x1A5B},  {'}', 0x1B7D},  {';', 0x273B},
      {':', 0x273A},  {'\'', 0x2827}, {'"', 0x2822},  {'`', 0x2960},  {'~', 0x297E},
      {'\\', 0x2B5C}, {'|', 0x2B7C},  {',', 0x332C},  {'<', 0x333C},  {'.', 0x342E},
      {'>', 0x343E},  {'/', 0x352F},  {'?', 0x353F},  {' ', 0x3920},  {'\r', 0x1C0D},
      {0x1B, 0x011B}, {0x08, 0x0E08}, {'\t', 0x0F09}, {0x03, 0x2E03}, {0x01, 0x1E01},
      {0x1A, 0x2C1A}, {0xE4, 0x00E4},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::key::from_ascii(c.ch), c.word) << int(c.ch);
  EXPECT_EQ(pc::key::ctrl('c'), 0x2E03);
  EXPECT_EQ(pc::key::ctrl('Q'), 0x1011);
  EXPECT_EQ(pc::key::function_key(1), 0x3B00);
  EXPECT_EQ(pc::key::function_key(10), 0x4400);
  EXPECT_EQ(pc::key::function_key(11), 0x8500);
  EXPECT_EQ(pc::key::function_key(12), 0x8600);
}

}  // namespace

namespace {

TEST_F(Booted, TypedKeysFillTheBiosBufferAndNoMoreButEscAlwaysGetsIn) {
  // The BIOS's buffer holds 15 keys; one more is dropped (the BIOS beeped), except Esc, which
  // takes the newest key's place.
  pc::Keyboard& kb = m().keyboard;
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(kb.type(pc::key::from_ascii(static_cast<std::uint8_t>('a' + i))), i < 15) << i;
  EXPECT_EQ(kb.queued(), pc::Keyboard::typeahead);
  // False although Esc gets in: the count stays at 15 because it takes a place already filled.
  EXPECT_FALSE(kb.type(pc::key::esc));
  EXPECT_EQ(kb.queued(), pc::Keyboard::typeahead);
  std::vector<std::uint16_t> got;
  while (kb.queued() > 0) got.push_back(kb.read("test"));
  std::vector<std::uint16_t> want;
  // Only a to n are left; o, the fifteenth, gave its place to Esc.
  for (int i = 0; i < 14; ++i)
    want.push_back(pc::key::from_ascii(static_cast<std::uint8_t>('a' + i)));
  want.push_back(pc::key::esc);
  EXPECT_EQ(got, want);
  EXPECT_TRUE(kb.type(pc::key::enter)) << "room again";
}

}  // namespace
