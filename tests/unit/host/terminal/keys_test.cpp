// Key sequences as xterm, the VT220, rxvt and the Linux console send them, into key words.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "host/terminal/terminal_keys.h"
#include "pc/keys.h"

namespace {

using namespace std::chrono_literals;
namespace key = pc::key;

struct Sent {
  const char* term;
  const char* bytes;
  std::uint16_t word;
};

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
  host::KeyDecoder decoder(term);
  std::vector<std::uint16_t> out;
  decoder.feed(bytes, 0ns, out);
  decoder.expire(host::KeyDecoder::esc_timeout, out);
  return out;
}

// What the decoder gives for `chunks`, each arriving `apart` after the one before, and then
// a second of nothing.
std::vector<std::uint16_t> over_time(const std::vector<std::string>& chunks,
                                     std::chrono::nanoseconds apart) {
  host::KeyDecoder decoder("xterm");
  std::vector<std::uint16_t> out;
  auto t = 0ns;
  for (const std::string& c : chunks) {
    decoder.expire(t, out);
    decoder.feed(c, t, out);
    t += apart;
  }
  for (int i = 0; i < 100; ++i, t += 10ms) decoder.expire(t, out);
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
    ASSERT_EQ(got.size(), 1u) << s.term << " " << name(s.bytes);
    EXPECT_EQ(got[0], s.word) << s.term << " " << name(s.bytes) << ": got " << std::hex << got[0];
  }
}

TEST(KeyDecoder, EveryKeyAlsoWhenTheTerminalTypeIsUnknown) {
  // An unknown TERM keeps the sequences that all of them share.
  for (const Sent& s : sent) {
    const std::string bytes = s.bytes;
    if (std::string(s.term) == "linux" && bytes.starts_with("\x1B[[")) continue;
    if (std::string(s.term) == "vt220" && bytes == "\x08") continue;
    if (std::string(s.term) == "rxvt" && bytes.ends_with("$")) continue;
    const std::vector<std::uint16_t> got = decode(nullptr, bytes);
    ASSERT_EQ(got.size(), 1u) << name(bytes);
    EXPECT_EQ(got[0], s.word) << name(bytes);
  }
}

TEST(KeyDecoder, EscAloneIsEscOnceItsTimeoutHasPassed) {
  host::KeyDecoder decoder("xterm");
  std::vector<std::uint16_t> out;
  decoder.feed("\x1B", 0ns, out);
  EXPECT_TRUE(out.empty()) << "a sequence may still follow";
  ASSERT_TRUE(decoder.deadline().has_value());
  EXPECT_EQ(*decoder.deadline(), host::KeyDecoder::esc_timeout);
  decoder.expire(host::KeyDecoder::esc_timeout - 1ms, out);
  EXPECT_TRUE(out.empty());
  decoder.expire(host::KeyDecoder::esc_timeout, out);
  EXPECT_EQ(out, std::vector<std::uint16_t>{key::esc});
  EXPECT_FALSE(decoder.deadline().has_value());
}

TEST(KeyDecoder, EscFollowedAtOnceByASequenceIsThatKey) {
  for (const char* term : {"xterm", "vt220", "rxvt", "linux"}) {
    host::KeyDecoder decoder(term);
    std::vector<std::uint16_t> out;
    decoder.feed("\x1B", 0ns, out);
    decoder.feed("[B", 2ms, out);  // the rest of the sequence, before the timeout
    decoder.expire(1s, out);
    EXPECT_EQ(out, std::vector<std::uint16_t>{key::down}) << term;
  }
  EXPECT_EQ(decode("xterm", "\x1B[A\x1B[B\x1BOP"),
            (std::vector<std::uint16_t>{key::up, key::down, key::f1}));
}

TEST(KeyDecoder, EscPressedTwiceIsTwoEscs) {
  EXPECT_EQ(decode("xterm", "\x1B\x1B"), (std::vector<std::uint16_t>{key::esc, key::esc}));
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsIsOneKey) {
  host::KeyDecoder decoder("xterm");
  std::vector<std::uint16_t> out;
  decoder.feed("\x1B[1;", 0ns, out);
  decoder.feed("5", 1ms, out);
  decoder.feed("D", 2ms, out);
  EXPECT_EQ(out, std::vector<std::uint16_t>{0x7300});
}

TEST(KeyDecoder, ManyKeysAtOnceKeepTheirOrder) {
  std::string typed;
  std::vector<std::uint16_t> want;
  for (int i = 0; i < 2000; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    typed += c;
    want.push_back(key::from_ascii(static_cast<std::uint8_t>(c)));
  }
  EXPECT_EQ(decode("xterm", typed), want);
}

}  // namespace

// Sequences that crash libtermkey 0.22 (an intermediate byte before a final in ABCDEFHPQRSZ)
// or make it return a half-filled key (a private marker), in 7- and 8-bit forms: whatever
// comes before and after them is decoded as if they were not there.
TEST(KeyDecoder, SequencesTheLibraryCannotTakeAreDropped) {
  std::vector<std::string> hostile = {"\x1B[ C", "\x1B[$R", "\x1B[?B", "\x1B[>1;2A", "\x1B[1;5 P",
                                      "\x1B[<0;1;1M", "\x9B C", "\x9B?B", "\x1B[=5$ Z",
                                      "\x1B[1;2$ ~", "\x1BO$C",
                                      // a key code left out: libtermkey leaves it unset
                                      "\x1B[;5u", "\x1B[u", "\x1B[;2~", "\x1B[~"};
  for (const char final_byte : std::string("ABCDEFHPQRSZ~u"))
    for (const char* inter : {" ", "$", "!", "'", "/", "\"", "#"})
      for (const char* params : {"", "1;5", "?", "?1;2"})  // (CSI 1 $ is rxvt's Shift+Find)
        hostile.push_back(std::string("\x1B[") + params + inter + final_byte);
  for (const char* term : {"xterm", "rxvt", "linux", "unknown"}) {
    for (const std::string& seq : hostile) {
      // The rest of Esc O $ C (Alt+O, then $ and C) is typing, not a sequence.
      const bool typed = seq == "\x1BO$C";
      std::vector<std::uint16_t> want = {key::from_ascii('x')};
      if (typed) want.insert(want.end(), {0x1800, 0x0524, 0x2E43});
      want.push_back(key::from_ascii('y'));
      EXPECT_EQ(decode(term, "x" + seq + "y"), want) << term << " " << name(seq);
      // ... also after an Esc (as Alt for what follows) and after a key left unfinished.
      std::vector<std::uint16_t> with_esc = want;
      with_esc.insert(with_esc.begin() + 1, key::esc);
      if (!typed) {
        EXPECT_EQ(decode(term, "x\x1B" + seq + "y"), with_esc) << name(seq);
      }
      decode(term, "x\x1B[1;" + seq + "y");
      decode(term, "x\xC3" + seq + "y");
    }
  }
}

// Replies the terminal sends to questions of the host's, arriving at any time, whole or in
// pieces: none of them is a key.
const char* const replies[] = {
    "\x1B[?62;4;22c",                        // primary device attributes
    "\x1B[>1;10;0c",                         // secondary device attributes
    "\x1B[?2026;2$y",                        // a DEC private mode's state
    "\x1B[4;1$y",                            // an ANSI mode's state
    "\x1B[0n",                               // device status: OK
    "\x1B[?5;1R",                            // an extended cursor position report
    "\x1B[8;25;80t",                         // the text area in cells
    "\x1B[4;600;800t",                       // ... and in pixels
    "\x1B[?1u",                              // kitty's keyboard flags
    "\x1B_Gi=31;OK\x1B\\",                   // kitty graphics
    "\x1B_Gi=31;ENOENT:no such file\x1B\\",  // ... its error
    "\x1B]11;rgb:0000/0000/0000\x1B\\",      // OSC colour, ended by ST
    "\x1B]10;rgb:ffff/ffff/ffff\x07",        // ... and by BEL
    "\x1B]l\xE2\x96\x91 title\x1B\\",        // a window title, in UTF-8
    "\x1BP1+r544e=787465726d\x1B\\",         // XTGETTCAP
    "\x1BP0+r\x1B\\",                        // ... not known
    "\x1BP1$r0m\x1B\\",                      // DECRQSS
    "\x1B^privacy message\x1B\\",            // PM
    "\x1BXstart of string\x1B\\",            // SOS
    "\x9B?62;4c",                            // 8-bit CSI
    ("\x9D"
     "11;rgb:0/0/0\x07"),  // 8-bit OSC (split so that \x9D ends before the 1)
    // rxvt-unicode ends its colour reply with a bare Esc, alone or before its next reply
    "\x1B]4;1;rgb:cdcd/0000/0000\x1B",
    "\x1B]4;1;rgb:cdcd/0000/0000\x1B\x1B[?1;2c",
    "\x1B]4;1;rgb:cdcd/0000/0000\x1B\x1B]4;2;rgb:0000/cdcd/0000\x1B\x1B[0n",
    "\x1B]4;1;rgb:cdcd/0000/0000\x1B[?1;2c",  // a string's Esc beginning the next sequence
    "\x1BP1$r0m\x1B\x1B[?1;2c",
    // late cursor reports, which no key sends
    "\x1B[5;1R",
    "\x1B[1;1R",
    "\x1B[25;80R",
    // malformed CSIs, an intermediate byte before parameters: ignored whole
    "\x1B[%5C",
    "\x1B[1'3D",
    "\x1B[$?Q",
    "\x1B[ 1;5A",
    "\x1B[1;5 2~",
    "\x9B%5C",
};

TEST(KeyDecoder, RepliesArrivingLateAreNoKeys) {
  // (and malformed sequences, ignored whole, likewise)
  const std::vector<std::uint16_t> want = {key::from_ascii('a'), key::from_ascii('b')};
  for (const char* reply : replies) {
    const std::string r = reply;
    EXPECT_EQ(decode("xterm", "a" + r + "b"), want) << name(r);
    // Split in two at every point, the second piece a millisecond later.
    for (std::size_t cut = 1; cut < r.size(); ++cut) {
      host::KeyDecoder decoder("xterm");
      std::vector<std::uint16_t> out;
      decoder.feed("a" + r.substr(0, cut), 0ns, out);
      decoder.expire(1ms, out);
      decoder.feed(r.substr(cut) + "b", 1ms, out);
      decoder.expire(1s, out);
      EXPECT_EQ(out, want) << name(r) << " cut at " << cut;
    }
    // A byte a read, 5 ms apart: longer than the Esc timeout in all.
    host::KeyDecoder decoder("xterm");
    std::vector<std::uint16_t> out;
    auto t = 0ns;
    for (const char c : "a" + r + "b") {
      decoder.feed(std::string(1, c), t, out);
      t += 5ms;
      decoder.expire(t, out);
    }
    decoder.expire(t + 1s, out);
    EXPECT_EQ(out, want) << name(r) << " a byte at a time";
  }
}

TEST(KeyDecoder, ARepliesRestComingAfterItsTimeoutIsNoKeysEither) {
  // Cut in the middle by a slow link, the rest 700 ms later: the first half is dropped when
  // it times out, and the rest as the tail of what was dropped.
  // (Not where an Esc and an introducer alone wait: Alt and a key, once their timeout has
  // passed; nor in the strings no terminal sends as replies, which may have been typed.)
  for (const char* reply : replies) {
    const std::string r = reply;
    if (r.starts_with("\x1B^") || r.starts_with("\x1BX")) continue;
    const std::size_t cut = std::max<std::size_t>(r.size() / 2, 3);
    const std::vector<std::uint16_t> got =
        over_time({"a" + r.substr(0, cut), r.substr(cut), "b"}, 700ms);
    EXPECT_EQ(got, (std::vector<std::uint16_t>{key::from_ascii('a'), key::from_ascii('b')}))
        << name(r);
  }
}

TEST(KeyDecoder, ACursorReportIsAReplyOnlyWhileTheHostAwaitsOne) {
  // CSI 1;5R is also Ctrl+F3: it is that key unless the host has asked where the cursor is.
  EXPECT_EQ(decode("xterm", "\x1B[1;5R"), std::vector<std::uint16_t>{0x6000});
  host::KeyDecoder decoder("xterm");
  std::vector<std::uint16_t> out;
  decoder.expect_cursor_report(10s);
  decoder.feed("\x1B[1;9R", 2s, out);
  EXPECT_TRUE(out.empty()) << "the awaited report";
  decoder.feed("\x1B[1;5R", 3s, out);
  EXPECT_EQ(out, std::vector<std::uint16_t>{0x6000}) << "one report a request";
  out.clear();
  decoder.expect_cursor_report(4s);
  decoder.feed("\x1B[1;5R", 5s, out);
  EXPECT_EQ(out, std::vector<std::uint16_t>{0x6000}) << "a request given up on";
}

TEST(KeyDecoder, ACursorReportNoKeyCouldSendIsAReplyWhenever) {
  // A key has row 1 and a modifier of 2..16 there: any other row, column 1 (no modifier is
  // never sent so) or a column past 16 is a report, however late.
  for (const char* report :
       {"\x1B[5;1R", "\x1B[24;80R", "\x1B[1;1R", "\x1B[1;17R", "\x1B[2;5R", "\x1B[1;5;1R",
        "\x9B"
        "5;1R"})
    EXPECT_EQ(decode("xterm", std::string("a") + report + "b"),
              (std::vector<std::uint16_t>{key::from_ascii('a'), key::from_ascii('b')}))
        << name(report);
  EXPECT_EQ(decode("xterm", "\x1B[R"), std::vector<std::uint16_t>{key::f3});
  EXPECT_EQ(decode("xterm", "\x1B[1;2R"), std::vector<std::uint16_t>{0x5600});  // Shift+F3
}

TEST(KeyDecoder, StatusRepliesAreCounted) {
  host::KeyDecoder decoder("xterm");
  std::vector<std::uint16_t> out;
  decoder.feed("\x1B[0nq\x1B[0", 0ns, out);
  decoder.feed("n", 1ms, out);
  EXPECT_EQ(decoder.take_status_replies(), 2);
  EXPECT_EQ(decoder.take_status_replies(), 0);
  EXPECT_EQ(out, std::vector<std::uint16_t>{key::from_ascii('q')});
}

TEST(KeyDecoder, AStringIntroducerTypedWithAltIsThatKey) {
  // Esc P is both Alt+P and a DCS; what is no reply (no end, or a control byte inside) was
  // typed.
  EXPECT_EQ(decode("xterm", "\x1BP"), std::vector<std::uint16_t>{0x1900});
  EXPECT_EQ(decode("xterm", "\x1B]"), std::vector<std::uint16_t>{0x1B00});
  EXPECT_EQ(
      decode("xterm", "\x1BPab\r"),
      (std::vector<std::uint16_t>{0x1900, key::from_ascii('a'), key::from_ascii('b'), key::enter}));
  EXPECT_EQ(decode("xterm", "\x1BPq\x1B[A"),
            (std::vector<std::uint16_t>{0x1900, key::from_ascii('q'), key::up}));
  host::KeyDecoder decoder("xterm");
  std::vector<std::uint16_t> out;
  decoder.feed("\x1BPz", 0ns, out);
  decoder.expire(host::KeyDecoder::sequence_timeout, out);
  EXPECT_EQ(out, (std::vector<std::uint16_t>{0x1900, key::from_ascii('z')}));
}

TEST(KeyDecoder, AStringThatNeverEndsIsDroppedToTheLastByte) {
  // 9 MB of a DCS (or an OSC, or a CSI's parameters) that never ends, arriving over two
  // seconds: none of it is typed; an Esc pressed after it is the Esc key, and keys typed once
  // it has stopped are keys.
  const std::string filler(9 * 1024 * 1024 / 200, 'q');
  for (const std::string opening : {"\x1BP", "\x1BP1$r", "\x1B]4;1;", "\x1B_G", "\x90", "\x1B[1"}) {
    const std::string body = opening == "\x1B[1" ? std::string(filler.size(), '1') : filler;
    std::vector<std::string> chunks = {opening + body};
    for (int i = 1; i < 200; ++i) chunks.push_back(body);
    chunks.push_back("\x1B");
    EXPECT_EQ(over_time(chunks, 10ms), std::vector<std::uint16_t>{key::esc}) << name(opening);
    // Control bytes inside a string are no end either (in a CSI, x is its final byte).
    chunks.back() = opening == "\x1B[1" ? "" : "x\r";
    chunks.push_back("");
    chunks.push_back("");
    chunks.push_back("");
    EXPECT_EQ(over_time(chunks, 200ms), std::vector<std::uint16_t>{}) << name(opening);
    chunks.push_back("ab");
    EXPECT_EQ(over_time(chunks, 200ms),
              (std::vector<std::uint16_t>{key::from_ascii('a'), key::from_ascii('b')}))
        << name(opening);
  }
}

TEST(KeyDecoder, AnEscAfterAStringLongerThanAnyReplyIsTheEscKey) {
  // (A reply's bare Esc, rxvt-unicode's, ends a reply of the length replies have.)
  EXPECT_EQ(over_time({"\x1BP1$r" + std::string(100000, 'q'), "\x1B"}, 100ms),
            std::vector<std::uint16_t>{key::esc});
  EXPECT_EQ(over_time({"\x1BP1$r" + std::string(100, 'q'), "\x1B"}, 100ms),
            std::vector<std::uint16_t>{});
}

TEST(KeyDecoder, AFloodOfTypingIsDecodedInOrder) {
  // A large paste in pieces, with keys among it: each key as it came.
  std::string piece;
  std::vector<std::uint16_t> want;
  for (int i = 0; i < 1000; ++i) {
    piece += "ab\x1B[A \r";
    want.insert(want.end(),
                {key::from_ascii('a'), key::from_ascii('b'), key::up, key::space, key::enter});
  }
  std::vector<std::uint16_t> all;
  for (int i = 0; i < 3; ++i) all.insert(all.end(), want.begin(), want.end());
  EXPECT_EQ(over_time({piece, piece, piece}, 1ms), all);
}
