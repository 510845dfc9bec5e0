#include <unistd.h>

#include <memory>
#include <string>

#include "console_fixture.h"
#include "pc/keys.h"
#include "redirected_stdin.h"

namespace {

using Input = Console;

void type(host::HeadlessHost& host, const std::string& s) {
  for (const char c : s) host.press(pc::key::from_ascii(static_cast<std::uint8_t>(c)));
}

TEST_F(Input, EchoWritesCharactersOnlyAndEnterGoesToTheNextRow) {
  rtl::textmode(rtl::c4350);
  draw_field(20, 10, 3);
  rtl::textcolor(15);  // the current attribute plays no part in the echo
  rtl::gotoxy(20, 10);
  type(host, "abcd\r");
  char answer[20];
  EXPECT_EQ(rtl::getline(answer, sizeof answer), 4u);
  EXPECT_STREQ(answer, "abcd");
  EXPECT_EQ(text(20, 23, 10), "abcd");
  EXPECT_EQ(attr(20, 10), 0x08);
  EXPECT_EQ(attr(22, 10), 0x08);
  EXPECT_EQ(attr(23, 10), 0x09);  // typed over the label, in the label's colour
  EXPECT_EQ(cursor(), std::make_pair(1, 11));
}

TEST_F(Input, BackspaceBlanksTheCellOfTheCharacterTakenBack) {
  draw_field(20, 10, 6);
  rtl::gotoxy(20, 10);
  type(host, "abc\bd\b\b\bxy\r");
  char answer[20];
  rtl::getline(answer, sizeof answer);
  EXPECT_STREQ(answer, "xy");
  EXPECT_EQ(text(20, 23, 10), "xy \xF0");
  EXPECT_EQ(attr(22, 10), 0x08);  // blanked, keeping the field's colour

  // Backspace on an empty line changes nothing.
  rtl::gotoxy(40, 12);
  type(host, "\b\bq\r");
  rtl::getline(answer, sizeof answer);
  EXPECT_STREQ(answer, "q");
  EXPECT_EQ(text(39, 41, 12), " q ");
}

TEST_F(Input, EchoWrapsAtTheScreenEdgeAndBackspaceFollowsItBack) {
  rtl::gotoxy(79, 3);
  type(host, "abc\b\b\r");
  char answer[20];
  rtl::getline(answer, sizeof answer);
  EXPECT_STREQ(answer, "a");
  EXPECT_EQ(text(79, 80, 3), "a ");
  EXPECT_EQ(ch(1, 4), ' ');
  EXPECT_EQ(cursor(), std::make_pair(1, 4));
}

TEST_F(Input, CharactersPastTheCapacityAreRefused) {
  draw_field(20, 10, 10);
  rtl::gotoxy(20, 10);
  type(host, "abcdefg\bXY\r");
  char answer[5];
  EXPECT_EQ(rtl::getline(answer, sizeof answer), 4u);
  EXPECT_STREQ(answer, "abcX");  // e, f, g and Y were refused
  EXPECT_EQ(text(20, 25, 10), "abcX\xF0\xF0");
}

TEST_F(Input, ControlCharactersAreStoredAsTypedAndEchoedAsTheirGlyphs) {
  // Esc, Tab, 01h, BEL, LF, FF and 7Fh are characters of the line like any other; only Enter
  // and Backspace are the editor's own. The echo shows each as its glyph: none of them moves
  // the cursor other than one cell on, scrolls or clears.
  const std::string typed = "\x1B[31mred\t\x01\x07\n\x0C\x7F!";
  draw_field(20, 10, 30);
  rtl::gotoxy(20, 10);
  for (const char c : typed) host.press(pc::key::from_ascii(static_cast<std::uint8_t>(c)));
  host.press(pc::key::enter);
  char answer[40];
  EXPECT_EQ(rtl::getline(answer, sizeof answer), typed.size());
  EXPECT_EQ(std::string(answer), typed);
  EXPECT_EQ(text(20, 19 + static_cast<int>(typed.size()), 10), typed);
  EXPECT_EQ(attr(20, 10), 0x08);                                 // the field's colour kept
  EXPECT_EQ(ch(20 + static_cast<int>(typed.size()), 10), 0xF0);  // nothing past the echo
  EXPECT_EQ(cursor(), std::make_pair(1, 11));
}

TEST_F(Input, KeyReadsWithAndWithoutEcho) {
  rtl::window(11, 6, 68, 22);
  rtl::textcolor(15);
  rtl::gotoxy(44, 4);
  EXPECT_FALSE(rtl::kbhit());
  type(host, "yn");
  host.press(pc::key::f1);
  EXPECT_TRUE(rtl::kbhit());
  EXPECT_EQ(rtl::getche(), 'y');
  EXPECT_EQ(ch(54, 9), 'y');
  EXPECT_EQ(attr(54, 9), 0x0F);
  EXPECT_EQ(cursor(), std::make_pair(55, 9));
  EXPECT_EQ(rtl::getch(), 'n');
  EXPECT_EQ(ch(55, 9), ' ');
  EXPECT_EQ(rtl::getch(), 0);  // an extended key: 0, then its scan code
  EXPECT_TRUE(rtl::kbhit());
  EXPECT_EQ(rtl::getch(), pc::key::f1 >> 8);
  EXPECT_FALSE(rtl::kbhit());
}

using RedirectedInput = RedirectedStdin;

TEST_F(RedirectedInput, EndOfInputGivesWhatWasTypedAndThenEmptyLines) {
  start("first\nsecond");
  char answer[20];
  EXPECT_EQ(rtl::getline(answer, sizeof answer), 5u);
  EXPECT_STREQ(answer, "first");
  EXPECT_EQ(rtl::getline(answer, sizeof answer), 6u);
  EXPECT_STREQ(answer, "second");
  EXPECT_EQ(rtl::getline(answer, sizeof answer), 0u);
  EXPECT_STREQ(answer, "");
}

}  // namespace
