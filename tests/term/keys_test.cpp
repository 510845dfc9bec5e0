// Key sequences as xterm, the VT220, rxvt and the Linux console send them, into key words.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/terminal/terminal_keys.h"
#include "pc/keys.h"

namespace {

using namespace std::chrono_literals;
namespace key = pc::key;

// One row of the table below: the bytes that a terminal of type `term` sends for a key, and the
// one key word they must become. `bytes` ends at its first 0 byte, so a key sent as NUL cannot be
// listed.
struct Sent {
  const char* term;
  const char* bytes;
  // Scan code in the high byte, character in the low one: 0x1E61 is scan code 1E with 'a' (61).
  // Keys without a character have 0 in the low byte, as Shift+F1 does with 0x5400.
  std::uint16_t word;
};

// Makes a sequence readable in a failure message, where raw bytes would act on the terminal
// showing it. ESC becomes \e and other control bytes become ^ with their decimal code: ESC[A
// prints as \e[A, and 0x7F as ^127. The cast keeps bytes from 0x80 up, as in UTF-8, from counting
// as control bytes where char is signed.
std::string name(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\x1B')
      out += "\\e";
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      out += "^" + std::to_string(static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}

// Decodes `bytes` arriving at once, then lets the Esc timeout pass.
std::vector<std::uint16_t> decode(const char* term, const std::string& bytes) {
  // A new decoder for each call, so nothing left waiting by one row can leak into the next.
  pc::KeyDecoder decoder(term);
  std::vector<std::uint16_t> out;
  decoder.feed(bytes, 0ns, out);
  // The bytes came at time 0, so this is the very moment a waiting Esc falls due. Without this
  // call a lone Esc would stay in the decoder and never reach `out`.
  decoder.expire(pc::KeyDecoder::esc_timeout, out);
  return out;
}

// What each terminal sends, from its own documentation (xterm's control sequences, the VT220
// programmer reference, rxvt's manual, the Linux console's default keymap).
const Sent sent[] = {
    // xterm, in normal and in application cursor mode
    {"xterm", "\x1B[A", key::up},
    {"xterm", "\x1BOA", key::up},
    {"xterm", "\x1B[B", key::down},
    {"xterm", "\x1BOB", key::down},
    {"xterm", "\x1B[C", key::right},
    {"xterm", "\x1BOC", key::right},
    {"xterm", "\x1B[D", key::left},
    {"xterm", "\x1BOD", key::left},
    {"xterm", "\x1B[H", key::home},
    {"xterm", "\x1BOH", key::home},
    {"xterm", "\x1B[F", key::end},
    {"xterm", "\x1BOF", key::end},
    {"xterm", "\x1B[2~", key::insert},
    {"xterm", "\x1B[3~", key::del},
    {"xterm", "\x1B[5~", key::page_up},
    {"xterm", "\x1B[6~", key::page_down},
    {"xterm", "\x1BOP", key::f1},
    {"xterm", "\x1BOQ", key::f2},
    {"xterm", "\x1BOR", key::f3},
    {"xterm", "\x1BOS", key::f4},
    {"xterm", "\x1B[15~", key::f5},
    {"xterm", "\x1B[17~", key::f6},
    {"xterm", "\x1B[18~", key::f7},
    {"xterm", "\x1B[19~", key::f8},
    {"xterm", "\x1B[20~", key::f9},
    {"xterm", "\x1B[21~", key::f10},
    {"xterm", "\x1B[23~", key::f11},
    {"xterm", "\x1B[24~", key::f12},
    {"xterm", "\x1B[1;2P", 0x5400},   // Shift+F1
    {"xterm", "\x1B[1;5P", 0x5E00},   // Ctrl+F1
    {"xterm", "\x1B[1;3P", 0x6800},   // Alt+F1
    {"xterm", "\x1B[15;2~", 0x5800},  // Shift+F5
    {"xterm", "\x1B[21;5~", 0x6700},  // Ctrl+F10
    {"xterm", "\x1B[24;3~", 0x8C00},  // Alt+F12
    {"xterm", "\x1B[1;5D", 0x7300},   // Ctrl+Left
    {"xterm", "\x1B[1;5C", 0x7400},   // Ctrl+Right
    {"xterm", "\x1B[1;5H", 0x7700},   // Ctrl+Home
    {"xterm", "\x1B[1;5F", 0x7500},   // Ctrl+End
    {"xterm", "\x1B[5;5~", 0x8400},   // Ctrl+PageUp
    {"xterm", "\x1B[1;3A", 0x9800},   // Alt+Up
    {"xterm", "\x1B[1;2A", key::up},  // Shift+Up: the BIOS gives the plain key
    {"xterm", "\x1B[Z", key::shift_tab},
    {"xterm", "\x7F", key::backspace},
    {"xterm", "\x08", key::backspace},
    {"xterm", "\r", key::enter},
    {"xterm", "\x1BOM", key::enter},  // keypad Enter in application mode
    {"xterm", "\t", key::tab},
    {"xterm", " ", key::space},
    {"xterm", "a", 0x1E61},
    {"xterm", "A", 0x1E41},
    {"xterm", "1", 0x0231},
    {"xterm", "!", 0x0221},
    {"xterm", "~", 0x297E},
    {"xterm", "\x01", 0x1E01},  // Ctrl+A
    {"xterm", "\x1A", 0x2C1A},  // Ctrl+Z
    {"xterm",
     "\x1B"
     "x",
     0x2D00},  // Alt+X, sent as Esc x
    {"xterm",
     "\x1B"
     "1",
     0x7800},                           // Alt+1
    {"xterm", "\xC3\xA9", 0x0082},      // é: its CP437 byte
    {"xterm", "\xE2\x96\x91", 0x00B0},  // ░
    // VT220
    {"vt220", "\x1B[A", key::up},
    {"vt220", "\x1B[B", key::down},
    {"vt220", "\x1B[C", key::right},
    {"vt220", "\x1B[D", key::left},
    {"vt220", "\x1B[1~", key::home},  // Find
    {"vt220", "\x1B[4~", key::end},   // Select
    {"vt220", "\x1B[2~", key::insert},
    {"vt220", "\x1B[3~", key::del},  // Remove
    {"vt220", "\x1B[5~", key::page_up},
    {"vt220", "\x1B[6~", key::page_down},
    {"vt220", "\x1BOP", key::f1},  // PF1..PF4
    {"vt220", "\x1BOQ", key::f2},
    {"vt220", "\x1BOR", key::f3},
    {"vt220", "\x1BOS", key::f4},
    {"vt220", "\x1B[17~", key::f6},
    {"vt220", "\x1B[21~", key::f10},
    {"vt220", "\x1B[23~", key::f11},
    {"vt220", "\x1B[24~", key::f12},
    {"vt220", "\x7F", key::backspace},
    {"vt220", "\x08", key::backspace},
    {"vt220", "\r", key::enter},
    {"vt220", "\x1BOM", key::enter},
    // rxvt
    {"rxvt", "\x1B[A", key::up},
    {"rxvt", "\x1B[B", key::down},
    {"rxvt", "\x1B[C", key::right},
    {"rxvt", "\x1B[D", key::left},
    {"rxvt", "\x1B[7~", key::home},
    {"rxvt", "\x1B[8~", key::end},
    {"rxvt", "\x1B[2~", key::insert},
    {"rxvt", "\x1B[3~", key::del},
    {"rxvt", "\x1B[5~", key::page_up},
    {"rxvt", "\x1B[6~", key::page_down},
    {"rxvt", "\x1B[11~", key::f1},
    {"rxvt", "\x1B[12~", key::f2},
    {"rxvt", "\x1B[13~", key::f3},
    {"rxvt", "\x1B[14~", key::f4},
    {"rxvt", "\x1B[15~", key::f5},
    {"rxvt", "\x1B[17~", key::f6},
    {"rxvt", "\x1B[21~", key::f10},
    {"rxvt", "\x1B[24~", key::f12},
    {"rxvt", "\x1B[25~", 0x5600},    // Shift+F3
    {"rxvt", "\x1B[34~", 0x5D00},    // Shift+F10
    {"rxvt", "\x1B[11^", 0x5E00},    // Ctrl+F1
    {"rxvt", "\x1B[7^", 0x7700},     // Ctrl+Home
    {"rxvt", "\x1B[5^", 0x8400},     // Ctrl+PageUp
    {"rxvt", "\x1B[7$", key::home},  // Shift+Home
    {"rxvt", "\x1B[a", key::up},     // Shift+Up
    {"rxvt", "\x1B[d", key::left},   // Shift+Left
    {"rxvt", "\x1B\x1B[A", 0x9800},  // Alt+Up
    {"rxvt", "\x1B[Z", key::shift_tab},
    {"rxvt", "\x7F", key::backspace},
    {"rxvt", "\r", key::enter},
    {"rxvt",
     "\x1B"
     "q",
     0x1000},  // Alt+Q
    // the Linux console
    {"linux", "\x1B[A", key::up},
    {"linux", "\x1B[B", key::down},
    {"linux", "\x1B[C", key::right},
    {"linux", "\x1B[D", key::left},
    {"linux", "\x1B[1~", key::home},
    {"linux", "\x1B[4~", key::end},
    {"linux", "\x1B[2~", key::insert},
    {"linux", "\x1B[3~", key::del},
    {"linux", "\x1B[5~", key::page_up},
    {"linux", "\x1B[6~", key::page_down},
    {"linux", "\x1B[[A", key::f1},
    {"linux", "\x1B[[B", key::f2},
    {"linux", "\x1B[[C", key::f3},
    {"linux", "\x1B[[D", key::f4},
    {"linux", "\x1B[[E", key::f5},
    {"linux", "\x1B[17~", key::f6},
    {"linux", "\x1B[18~", key::f7},
    {"linux", "\x1B[19~", key::f8},
    {"linux", "\x1B[20~", key::f9},
    {"linux", "\x1B[21~", key::f10},
    {"linux", "\x1B[23~", key::f11},
    {"linux", "\x1B[24~", key::f12},
    {"linux", "\x1B[25~", 0x5600},  // Shift+F3
    {"linux", "\x7F", key::backspace},
    {"linux", "\r", key::enter},
    {"linux", "\t", key::tab},
    {"linux",
     "\x1B"
     "a",
     0x1E00},  // Alt+A
};

TEST(KeyDecoder, EveryKeyAsEachTerminalSendsIt) {
  for (const Sent& s : sent) {
    const std::vector<std::uint16_t> got = decode(s.term, s.bytes);
    // Exactly one word: a sequence taken apart would give several, one not recognised perhaps
    // none. ASSERT rather than EXPECT, since got[0] must exist for the next check; it also ends
    // the test at the first such row.
    ASSERT_EQ(got.size(), 1u) << s.term << " " << name(s.bytes);
    EXPECT_EQ(got[0], s.word) << s.term << " " << name(s.bytes) << ": got " << std::hex << got[0];
  }
}

TEST(KeyDecoder, EveryKeyAlsoWhenTheTerminalTypeIsUnknown) {
  // An unknown TERM keeps the sequences that all of them share.
  for (const Sent& s : sent) {
    const std::string bytes = s.bytes;
    // By the general rule for control sequences the second [ is already a final byte, which would
    // leave the letter after it as a typed key. Only a decoder that knows it is on the Linux
    // console can read ESC[[A as F1.
    if (std::string(s.term) == "linux" && bytes.starts_with("\x1B[[")) continue;
    // The same byte is still tried with an unknown type through the xterm row, which expects
    // Backspace as well.
    if (std::string(s.term) == "vt220" && bytes == "\x08") continue;
    // In the general syntax $ is an intermediate byte, with a final byte still to come, so ESC[7$
    // is complete only for a decoder that expects rxvt.
    if (std::string(s.term) == "rxvt" && bytes.ends_with("$")) continue;
    // Null stands for a TERM that is not set.
    const std::vector<std::uint16_t> got = decode(nullptr, bytes);
    ASSERT_EQ(got.size(), 1u) << name(bytes);
    EXPECT_EQ(got[0], s.word) << name(bytes);
  }
}

TEST(KeyDecoder, EscAloneIsEscOnceItsTimeoutHasPassed) {
  pc::KeyDecoder decoder("xterm");
  std::vector<std::uint16_t> out;
  decoder.feed("\x1B", 0ns, out);
  EXPECT_TRUE(out.empty()) << "a sequence may still follow";
  ASSERT_TRUE(decoder.deadline().has_value());
  // Deadlines are points on the caller's clock, not time left; the Esc was fed at 0, so the two
  // are equal here.
  EXPECT_EQ(*decoder.deadline(), pc::KeyDecoder::esc_timeout);
  // The limit is checked from both sides: 1 ms early the Esc must still wait, and at the deadline
  // itself it must come out.
  decoder.expire(pc::KeyDecoder::esc_timeout - 1ms, out);
  EXPECT_TRUE(out.empty());
  decoder.expire(pc::KeyDecoder::esc_timeout, out);
  EXPECT_EQ(out, std::vector<std::uint16_t>{key::esc});
  // With nothing waiting there must be no deadline, or a caller that sleeps until the next one
  // would wake for nothing.
  EXPECT_FALSE(decoder.deadline().has_value());
}

TEST(KeyDecoder, EscFollowedAtOnceByASequenceIsThatKey) {
  for (const char* term : {"xterm", "vt220", "rxvt", "linux"}) {
    pc::KeyDecoder decoder(term);
    std::vector<std::uint16_t> out;
    decoder.feed("\x1B", 0ns, out);
    decoder.feed("[B", 2ms, out);  // the rest of the sequence, before the timeout
    // Long after the timeout, to show that the ESC fed first was used up by the sequence and does
    // not come out as a key of its own.
    decoder.expire(1s, out);
    EXPECT_EQ(out, std::vector<std::uint16_t>{key::down}) << term;
  }
  // Three keys in one read, with no pause to part them: each ends at its own last byte, A, B and
  // the P after ESC O.
  EXPECT_EQ(decode("xterm", "\x1B[A\x1B[B\x1BOP"),
            (std::vector<std::uint16_t>{key::up, key::down, key::f1}));
}

TEST(KeyDecoder, EscPressedTwiceIsTwoEscs) {
  // The second Esc could also begin a sequence, as in rxvt's ESC ESC[A for Alt+Up, so it cannot be
  // settled on arrival. A single expire() at the timeout has to leave both in `out`, not just the
  // first.
  EXPECT_EQ(decode("xterm", "\x1B\x1B"), (std::vector<std::uint16_t>{key::esc, key::esc}));
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsIsOneKey) {
  pc::KeyDecoder decoder("xterm");
  std::vector<std::uint16_t> out;
  // The first cut falls inside the parameters and the second just before the final byte, so the
  // decoder has to carry a half-read sequence over from one call to the next.
  decoder.feed("\x1B[1;", 0ns, out);
  decoder.feed("5", 1ms, out);
  decoder.feed("D", 2ms, out);
  // Parameter 5 means Ctrl and D is Left, which together make 0x7300. No expire() comes before
  // this check: the final byte alone completes the key, with no timeout to wait for.
  EXPECT_EQ(out, std::vector<std::uint16_t>{0x7300});
}

TEST(KeyDecoder, ManyKeysAtOnceKeepTheirOrder) {
  std::string typed;
  std::vector<std::uint16_t> want;
  for (int i = 0; i < 2000; ++i) {
    // The letters run from a to z and start over, so i = 27 gives 'b' again. Neighbours always
    // differ, and two swapped keys would show.
    const char c = static_cast<char>('a' + i % 26);
    typed += c;
    // from_ascii() supplies the expected words, so this test is about order and number: none of
    // the 2000 keys from a single read may be lost or moved. The words themselves are pinned by
    // the table, where 'a' is 0x1E61.
    want.push_back(key::from_ascii(static_cast<std::uint8_t>(c)));
  }
  EXPECT_EQ(decode("xterm", typed), want);
}

}  // namespace
