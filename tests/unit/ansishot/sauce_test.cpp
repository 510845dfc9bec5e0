// The SAUCE record at the end of art files: found, read, or known to be missing or damaged.
#include "ansishot/sauce.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds SAUCE records and comment blocks byte by byte, appends them to tiny art files and checks
// what scan_sauce() makes of them. RecordFields holds the values a test may vary, record() lays
// them out in 128 bytes, and comment_block() makes the part that goes directly before the record.
// scan() passes the joined bytes on, and the tests inspect the SauceScan itself or the text and
// JSON made from it. The defaults describe a valid record for the three bytes "ART", so a case
// names just the field it changes.
struct RecordFields {
  const char* id = "SAUCE";
  std::string title = "Night Owl";
  std::uint32_t file_size = 3;
  std::uint8_t comments = 0;
  std::uint8_t flags = 0;
  std::string date = "19960214";
};

// The result must stay 128 bytes long. The title is cut or padded to 35, but the id needs at least
// 5 characters and the date exactly 8, or the later fields would shift.
std::string record(const RecordFields& fields) {
  std::string r(128, '\0');
  std::memcpy(r.data(), fields.id, 5);
  std::memcpy(r.data() + 5, "00", 2);
  std::string title = fields.title;
  title.resize(35, ' ');
  r.replace(7, 35, title);
  r.replace(42, 20, std::string("Artist") + std::string(14, ' '));
  // Padded with NULs where the artist is padded with spaces, so the reading test covers the
  // trimming of both.
  r.replace(62, 20, std::string("Group") + std::string(15, '\0'));
  r.replace(82, 8, fields.date);
  // Least significant byte first: 3 becomes 03 00 00 00. The two-byte width and height below set
  // just their low byte, the high one being 0 already.
  for (int i = 0; i < 4; ++i) r[90 + i] = static_cast<char>(fields.file_size >> (8 * i));
  r[94] = 1;   // character
  r[95] = 1;   // ANSi
  r[96] = 80;  // width
  r[98] = 25;  // height
  r[104] = static_cast<char>(fields.comments);
  r[105] = static_cast<char>(fields.flags);
  r.replace(106, 7, "IBM VGA");
  return r;
}

// Takes 5 + 64 bytes a line, so two lines make 133. The record's comment count is set separately
// and has to match for a valid file.
std::string comment_block(std::initializer_list<std::string> lines) {
  std::string block = "COMNT";
  for (std::string line : lines) {
    line.resize(64, ' ');
    block += line;
  }
  return block;
}

// Gives the file's size for both lengths, as the whole file is in memory.
ansishot::SauceScan scan(const std::string& file) {
  return ansishot::scan_sauce(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(),
                              file.size());
}

TEST(Sauce, WhereTheArtEnds) {
  struct Case {
    const char* what;
    std::string file;
    bool has_record;
    std::uint64_t art_bytes;
    std::size_t problems;
  };
  const std::string art = "ART";
  // A SUB directly before the record or its comments is not art, but without a valid record it
  // counts: "ART" and a SUB are 4 bytes. 200 comments would need 5 + 200 x 64 = 12805 bytes, far
  // more than the file has, so the count is reported and the art still ends at 3. When one comment
  // is counted but no block is found, the art runs up to the record, 3 + 1 + 200 = 204, and the
  // early SUB stays inside it. A stated size that merely differs from the art is no problem, as
  // the last case shows.
  const Case cases[] = {
      {"no record", art, false, 3, 0},
      {"an empty file", "", false, 0, 0},
      {"shorter than a record", std::string(100, 'x'), false, 100, 0},
      {"a SUB and no record", art + "\x1a", false, 4, 0},
      {"a record after a SUB", art + "\x1a" + record({}), true, 3, 0},
      {"a record with no SUB", art + record({}), true, 3, 0},
      {"comments before the record",
       art + "\x1a" + comment_block({"first", "second"}) + record({.comments = 2}), true, 3, 0},
      {"a bad ID", art + "\x1a" + record({.id = "SAUCF"}), false, 4 + 128, 0},
      {"a comment count past the file", art + "\x1a" + record({.comments = 200}), true, 3, 1},
      {"comments counted but missing",
       art + "\x1a" + std::string(200, ' ') + record({.comments = 1}), true, 3 + 1 + 200, 1},
      {"an impossible size", art + "\x1a" + record({.file_size = 0xFFFFFFFF}), true, 3, 1},
      {"a damaged date", art + "\x1a" + record({.date = "19xx0214"}), true, 3, 1},
      {"only a record", record({}), true, 0, 0},
  };
  for (const Case& c : cases) {
    const ansishot::SauceScan s = scan(c.file);
    EXPECT_EQ(s.sauce.has_value(), c.has_record) << c.what;
    EXPECT_EQ(s.art_bytes, c.art_bytes) << c.what;
    EXPECT_EQ(s.problems.size(), c.problems) << c.what;
  }
}

// Any bytes at all in and around a record: the art never ends past the file, nothing is read
// outside what was given.
TEST(Sauce, DamagedRecordsOfEveryKindAreHandled) {
  std::uint32_t seed = 1;
  // A fixed seed makes each run use the same files, so a failure can be repeated. The shift drops
  // the low bits, which repeat with short periods in this kind of generator.
  auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  const std::string good = "ART\x1a" + comment_block({"one", "two"}) + record({.comments = 2});
  for (int i = 0; i < 20000; ++i) {
    std::string file = good;
    // k starts at 0 to 5 and runs down to 0, so 1 to 6 writes hit the 265 bytes, possibly the same
    // place twice.
    for (int k = next() % 6; k >= 0; --k) file[next() % file.size()] = static_cast<char>(next());
    // Cutting the front leaves the end in place, where the record is looked for, and removes part
    // of what precedes it or of the record itself. At least one byte remains.
    if (i % 3 == 0) file = file.substr(next() % file.size());  // cut at the front
    const ansishot::SauceScan s = scan(file);
    ASSERT_LE(s.art_bytes, file.size());
    ASSERT_EQ(ansishot::sauce_json("f", s).back(), '}');
    ASSERT_NE(ansishot::sauce_text("f", s).find("art: "), std::string::npos);
  }
}

TEST(Sauce, ReadsTheFieldsCommentsAndFlags) {
  // The flags add up to 0Dh: bit 0 is iCE, bits 1 and 2 hold 2 for 9-pixel letters, and bits 3 and
  // 4 hold 1 for the aspect.
  const ansishot::SauceScan s =
      scan("ART\x1a" + comment_block({"drawn for the \x84 party", "thanks"}) +
           record({.comments = 2, .flags = 0x01 | 0x04 | 0x08}));
  ASSERT_TRUE(s.sauce);
  EXPECT_EQ(s.sauce->title, "Night Owl");
  EXPECT_EQ(s.sauce->author, "Artist");
  EXPECT_EQ(s.sauce->group, "Group");
  EXPECT_EQ(s.sauce->date, "19960214");
  EXPECT_EQ(s.sauce->tinfo[0], 80);
  EXPECT_EQ(s.sauce->font, "IBM VGA");
  ASSERT_EQ(s.sauce->comments.size(), 2u);
  EXPECT_EQ(s.sauce->comments[1], "thanks");
  EXPECT_TRUE(s.sauce->ice());
  EXPECT_EQ(s.sauce->letter_spacing(), 9);
  EXPECT_EQ(s.sauce->aspect(), 1);

  struct Flags {
    std::uint8_t flags;
    bool ice;
    int spacing, aspect;
  };
  // Spacing value 1 means 8 pixels, while 0 and 3 both give 0. The aspect is returned as stored:
  // 10h gives 2, and 1Fh gives 3.
  for (const Flags f :
       {Flags{0x00, false, 0, 0}, Flags{0x02, false, 8, 0}, Flags{0x06, false, 0, 0},
        Flags{0x10, false, 0, 2}, Flags{0x1F, true, 0, 3}}) {
    const ansishot::SauceScan t = scan("x" + record({.flags = f.flags}));
    EXPECT_EQ(t.sauce->ice(), f.ice) << int(f.flags);
    EXPECT_EQ(t.sauce->letter_spacing(), f.spacing) << int(f.flags);
    EXPECT_EQ(t.sauce->aspect(), f.aspect) << int(f.flags);
  }
}

TEST(Sauce, InfoAsTextAndJson) {
  // Byte 84h is "ä" in code page 437 and must come out as UTF-8, C3h A4h, in both forms. The
  // backslash stays single in the text and is doubled in the JSON.
  const ansishot::SauceScan s = scan("ART\x1a" + comment_block({"a \"quoted\" \x84"}) +
                                     record({.title = "T\\itle", .comments = 1, .flags = 0x01}));
  const std::string text = ansishot::sauce_text("art.ans", s);
  for (const char* part :
       {"art.ans:", "title: T\\itle", "author: Artist", "date: 1996-02-14", "width: 80",
        "flags: iCE colours", "font: IBM VGA", "comment: a \"quoted\" \xc3\xa4", "art: 3 bytes"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  const std::string json = ansishot::sauce_json("a\"b.ans", s);
  // Quotes are escaped in the file name as well as in the comments. An intact record still has its
  // problems list, empty and last.
  for (const char* part :
       {"{\"file\":\"a\\\"b.ans\"", "\"title\":\"T\\\\itle\"", "\"ice\":true",
        "\"comments\":[\"a \\\"quoted\\\" \xc3\xa4\"]", "\"art_bytes\":3", "\"problems\":[]}"})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  // Without a record the JSON keeps the "sauce" key with null, and the text says so in words.
  const std::string none = ansishot::sauce_json("plain.ans", scan("ART"));
  EXPECT_NE(none.find("\"sauce\":null"), std::string::npos) << none;
  EXPECT_NE(ansishot::sauce_text("plain.ans", scan("ART")).find("no SAUCE record"),
            std::string::npos);
}

}  // namespace
