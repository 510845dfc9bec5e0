// The application file, byte for byte, and what happens when it cannot be written.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstring>
#include <string>
#include <vector>

#include "appgen_fixture.h"
#include "dos/files.h"

namespace appgen_test {
namespace {

using appgen::answers;

// The answers as strings, in the form's order.
struct Set {
  const char* name;
  std::string fname;
  std::vector<std::string> values;  // handle ... comments2
};

// Zeroing first gives each answer its terminator, since the copies bring none: an answer must be
// at least one byte shorter than its array. `v` needs eleven strings.
answers make(const std::vector<std::string>& v) {
  answers a{};
  // The form's order, which expected() indexes too: v[7] is the modem speed, though the file
  // prints it on the line of v[3].
  char* fields[] = {a.handle,   a.realname, a.voicenum, a.datanum,   a.address,  a.city,
                    a.applying, a.modem,    a.groups,   a.comments1, a.comments2};
  for (std::size_t i = 0; i < 11; ++i) std::memcpy(fields[i], v[i].data(), v[i].size());
  return a;
}

// The file as the layout describes it, one string a line.
std::string expected(const std::string& fname, const std::vector<std::string>& v,
                     const std::string& phone) {
  const std::string esc = "\x1b";
  const std::string dash = "\xC4";
  auto n = [](int count, const std::string& s) {
    std::string out;
    for (int i = 0; i < count; ++i) out += s;
    return out;
  };
  // Nine shades a side make the middle line as wide as the frame: 2 + 9 + 21 + 16 + 19 + 9 + 2 =
  // 78 columns, the same as 76 dashes and two corners. The 21 and 19 are cursor moves, not spaces
  // in the file.
  const std::string shades = "\xB0\xB0\xB0\xB1\xB1\xB1\xB2\xB2\xB2";
  const std::string shades_back = "\xB2\xB2\xB2\xB1\xB1\xB1\xB0\xB0\xB0";
  const std::vector<std::string> lines = {
      esc + "[0;1;34m\xDA" + n(76, dash) + "\xBF",
      "\xB3 " + shades + esc + "[21C" + esc + "[37mZULK Application" + esc + "[19C" + esc + "[34m" +
          shades_back + " \xB3",
      "\xC0" + n(76, dash) + "\xD9",
      "\t\t   Application Filename: " + esc + "[37m " + fname,
      "",
      esc + "[34m  Handle: " + esc + "[37m" + v[0],
      esc + "[34m  Real Name: " + esc + "[37m" + v[1],
      "",
      esc + "[34m  Voice #: " + esc + "[37m" + v[2],
      esc + "[34m  Data  #: " + esc + "[37m" + v[3] + "      " + esc + "[34mModem Speed: " + esc +
          "[37m" + v[7] + " ",
      "",
      esc + "[34m  Address: " + esc + "[37m" + v[4] + "  ",
      esc + "[34m" + n(11, " ") + esc + "[37m" + v[5] + "  ",
      "",
      esc + "[34m  Applying for: " + esc + "[37m" + v[6],
      esc + "[34m  Also a member of: " + esc + "[37m" + v[8],
      "",
      esc + "[34m  Comments: " + esc + "[37m" + v[9],
      esc + "[37m" + n(12, " ") + v[10],
      "",
      "",
      esc + "[30m   \xFA \xFA\xFA " + n(3, dash) + "   " + esc + "[0;31m" + n(4, dash) + "  " +
          n(9, dash) + " " + esc + "[1mThe Quelmar Vaults " + esc + "[0;31m" + n(9, dash) + "  " +
          n(4, dash) + "   " + esc + "[1;30m" + n(3, dash) + " \xFA\xFA \xFA" + n(37, " ") + esc +
          "[0m" + phone,
  };
  std::string file;
  for (const auto& l : lines) file += l + "\r\n";
  return file;
}

// Eleven empty strings rather than an empty vector, because make() and expected() index up to
// v[10].
const std::vector<std::string> empty(11, "");

class AppFile : public InFolder {};

TEST_F(AppFile, AllEmptyIs702BytesPlusThePhoneNumber) {
  ASSERT_TRUE(appgen::writeapp("E.ANS", make(empty)));
  const std::string file = slurp("E.ANS");
  // The fixed text is 702 bytes and "E.ANS" adds 5. The number does not come from expected(), so
  // it checks that as well.
  EXPECT_EQ(file.size(), 702u + 5 + std::strlen(appgen::boardphone));
  EXPECT_EQ(file, expected("E.ANS", empty, appgen::boardphone));
  // Every line ends CR LF, nothing follows the last one, and no LF goes alone.
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
  std::size_t crlf = 0;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\n') {
      // Guards the look at the byte before, which position 0 does not have.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(file[i - 1], '\r');
      ++crlf;
    }
  }
  EXPECT_EQ(crlf, 22u);
}

TEST_F(AppFile, AnswersStandWhereTheLayoutPutsThem) {
  // Each answer in the second set is one byte short of its array. The third set would come out
  // changed, or worse with %n, if an answer were used as a format string. The fourth must pass
  // through as raw bytes.
  const std::vector<Set> sets = {
      {"plain",
       "APPLY.ANS",
       {"Tyras", "Jo Doe", "555-0101", "555-0102", "1 Main St", "Elm, ST 00000", "Artist", "14400",
        "none", "hi", "there"}},
      {"at capacity",
       "ABCDEFGH.ANS",
       {std::string(19, 'h'), std::string(39, 'r'), std::string(29, 'v'), std::string(29, 'd'),
        std::string(49, 'a'), std::string(59, 'c'), std::string(59, 'p'), std::string(9, 'm'),
        std::string(19, 'g'), std::string(59, '1'), std::string(59, '2')}},
      {"format directives are data",
       "PCT.ANS",
       {"%s", "%d%d%d", "%", "%n", "100%", "%%", "%s%s%s%s", "%x", "%.*s", "50% off", "%"}},
      {"escape and graphics bytes are data",
       "ESC.ANS",
       {"\x1b[2J", "\x1b[5m", "\xDB\xB2", "\x1b", "a\tb", "\xE1", "\xFF", "\x7F", "\x01", "\x1b[0m",
        "\xC4"}},
  };
  for (const Set& s : sets) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(appgen::writeapp(s.fname.c_str(), make(s.values)));
    // For the set at capacity this counts 12 for the name and 429 for the answers, so the file has
    // 1143 bytes and the phone number.
    std::size_t chars = s.fname.size() + std::strlen(appgen::boardphone);
    for (const auto& v : s.values) chars += v.size();
    const std::string file = slurp(s.fname);
    EXPECT_EQ(file.size(), 702 + chars);
    EXPECT_EQ(file, expected(s.fname, s.values, appgen::boardphone));
  }
}

TEST_F(AppFile, ReplacesAnExistingFileWhole) {
  // Longer than the new file, so a write that did not cut the old one off would leave x's at the
  // end. The stream is a temporary and closes before writeapp() runs.
  std::ofstream(dir.path() / "OLD.ANS", std::ios::binary) << std::string(5000, 'x');
  ASSERT_TRUE(appgen::writeapp("OLD.ANS", make(empty)));
  EXPECT_EQ(slurp("OLD.ANS"), expected("OLD.ANS", empty, appgen::boardphone));
}

TEST_F(AppFile, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
  fs::create_directory(dir.path() / "SUB");
  struct Case {
    const char* what;
    const char* fname;
  };
  const Case cases[] = {
      {"empty name", ""},
      {"a directory", "SUB"},
      {"a missing folder", "NOPE/A.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(appgen::writeapp(c.fname, make(empty)));
  }
  // listing() puts a space after each name, so SUB is the sole entry: no NOPE was created on the
  // way.
  EXPECT_EQ(listing(), "SUB ");
  EXPECT_TRUE(fs::is_empty(dir.path() / "SUB"));
}

TEST_F(AppFile, AFullDiskLeavesNoTruncatedFile) {
  // /dev/full takes the creation and fails every write, as a full disk does.
  ASSERT_TRUE(fs::exists("/dev/full"));
  EXPECT_FALSE(appgen::writeapp("/dev/full", make(empty)));
  // The device itself is left alone, even for root.
  struct stat st {};
  ASSERT_EQ(::lstat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A link in the folder to it: the write fails, and neither link nor device is removed.
  fs::create_symlink("/dev/full", dir.path() / "FULL.ANS");
  EXPECT_FALSE(appgen::writeapp("FULL.ANS", make(empty)));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "FULL.ANS"));
}

TEST_F(AppFile, AWriteThatFailsHalfWayLeavesNoCutOffFile) {
  // A file-size limit makes the writes past 300 bytes fail, as a disk that fills up does.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process; when it is ignored, the write past the limit fails
  // with an error instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  // Copying keeps the hard limit, which a process without privileges could not raise again once
  // lowered.
  rlimit small = old;
  small.rlim_cur = 300;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::ofstream(dir.path() / "OLD.ANS", std::ios::binary) << "old";
  // The results are held back until the limit is lifted, because it applies to the whole process
  // and would also hit a test log written to a file.
  const bool fresh = appgen::writeapp("NEW.ANS", make(empty));
  const bool replaced = appgen::writeapp("OLD.ANS", make(empty));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(fresh);
  EXPECT_FALSE(replaced);
  // The replaced file is gone as well: after a failed write neither its old content nor the first
  // 300 bytes of the new one may stay.
  EXPECT_EQ(listing(), "");
}

TEST_F(AppFile, AReadOnlyFileIsNotWritten) {
  std::ofstream(dir.path() / "RO.ANS") << "keep";
  // Leaves the owner's read permission and nothing else, so the last check can still read the
  // file. Unlike the file cut off half way, this one has to keep its old content.
  fs::permissions(dir.path() / "RO.ANS", fs::perms::owner_read);
  EXPECT_FALSE(appgen::writeapp("RO.ANS", make(empty)));
  EXPECT_EQ(slurp(dir.path() / "RO.ANS"), "keep");
}

}  // namespace
}  // namespace appgen_test
