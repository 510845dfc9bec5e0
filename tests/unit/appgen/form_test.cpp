// The form and its file-name dialog, typed key by key on the headless host.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "appgen_fixture.h"
#include "dos/program.h"
#include "rtl/console/console_lib.h"

namespace appgen_test {
namespace {

// The form's fields in the order they are read: the label the applicant sees, and the room the
// answer has. Where each answer goes is read off the form's own screen (on_form below), so that
// the places the program types at are checked against the form it shows.
struct Field {
  const char* name;
  const char* label;
  int capacity;  // with the terminator
};
const Field fields[] = {
    {"handle", "Handle: ", 20},         {"realname", "Name: ", 40},
    {"voicenum", "Voice #: ", 30},      {"datanum", "Data # : ", 30},
    {"address", "Address: ", 50},       {"city", "City, St, ZIP: ", 60},
    {"applying", "Applying for: ", 60}, {"modem", "Modem Speed : ", 10},
    {"groups", "Other Groups: ", 20},   {"comments1", "Comments1: ", 60},
    {"comments2", "Comments2: ", 60},
};
const Field& field(const char* name) {
  for (const Field& f : fields)
    if (std::strcmp(f.name, name) == 0) return f;
  throw std::invalid_argument(name);
}

constexpr std::uint8_t field_mark = 0xF0;  // ≡, the cells an answer is typed over
constexpr std::uint8_t label_colour = 0x09, field_colour = 0x08;

// A cell of the form's screen image, 1-based column and row.
std::uint8_t form_ch(int column, int row) {
  return appgen::formscr[((row - 1) * 80 + column - 1) * 2];
}
std::uint8_t form_attr(int column, int row) {
  return appgen::formscr[((row - 1) * 80 + column - 1) * 2 + 1];
}

// A field as the form shows it: the first cell after its label (where the answer starts) and
// the run of ≡ cells there.
struct OnForm {
  int column = 0, row = 0;
  int run = 0;
};

// Finds the field's label on the form; a label that is missing or stands twice fails the test.
OnForm on_form(const Field& f) {
  const std::string label = f.label;
  const int length = static_cast<int>(label.size());
  std::vector<OnForm> found;
  for (int row = 1; row <= 50; ++row)
    for (int column = 1; column + length <= 80; ++column) {
      int same = 0;
      while (same < length && form_ch(column + same, row) == static_cast<std::uint8_t>(label[same]))
        ++same;
      if (same < length) continue;
      OnForm at{column + length, row};
      while (at.column + at.run <= 80 && form_ch(at.column + at.run, row) == field_mark) ++at.run;
      found.push_back(at);
    }
  EXPECT_EQ(found.size(), 1u) << "the label \"" << label << "\" on the form";
  return found.empty() ? OnForm{} : found.front();
}

TEST(FormScreen, EachLabelIsFollowedByItsFieldOfMarksInTheFieldsColour) {
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    const OnForm at = on_form(f);
    const int length = static_cast<int>(std::strlen(f.label));
    ASSERT_GT(at.run, 0) << "no ≡ after the label";
    for (int c = at.column - length; c < at.column; ++c)
      EXPECT_EQ(form_attr(c, at.row), label_colour) << "label, column " << c;
    for (int c = at.column; c < at.column + at.run; ++c)
      EXPECT_EQ(form_attr(c, at.row), field_colour) << "field, column " << c;
  }
}

// The lines of a written application, without their CR LF.
std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t e; (e = file.find("\r\n", at)) != std::string::npos; at = e + 2)
    out.push_back(file.substr(at, e - at));
  return out;
}
// The answer on a field line: what follows the line's last white-colour sequence.
std::string answer_on(const std::string& line) {
  return line.substr(line.rfind("\x1b[37m") + 5);
}

int run_form() {
  return dos::run([] { appgen::appform(); }, pc::machine().host(), "appgen");
}

class Form : public InFolder {
 protected:
  Form() : typist(host) { dos::start(host); }

  // Types the eleven answers as given, Enter after each.
  void answer(const std::vector<std::string>& answers) {
    for (const auto& a : answers) typist.line(a);
  }

  host::HeadlessHost host;
  Typist typist;
};

TEST_F(Form, ReadsTheFieldsInOrderAtTheirPlacesAndEchoesInTheFieldsColours) {
  std::vector<std::pair<int, int>> at_wait;
  std::vector<std::uint8_t> cell_before;
  typist.before_key = [&] { at_wait.push_back(cursor()); };
  std::vector<std::string> typed;
  for (int i = 0; i < 11; ++i) typed.push_back(std::string(1, static_cast<char>('A' + i)) + "z");
  answer(typed);
  typist.line("f.ans");
  ASSERT_EQ(run_form(), 0);

  // Three waits a field: its two characters and Enter.
  ASSERT_GE(at_wait.size(), 33u);
  for (int i = 0; i < 11; ++i) {
    const Field& f = fields[i];
    SCOPED_TRACE(f.name);
    const OnForm at = on_form(f);
    EXPECT_EQ(at_wait[3 * i], std::make_pair(at.column, at.row)) << "the field's first ≡";
    EXPECT_EQ(at_wait[3 * i + 1], std::make_pair(at.column + 1, at.row));
  }
  const auto lines = lines_of(slurp("F.ANS"));
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(answer_on(lines[5]), "Az");  // handle
  EXPECT_EQ(answer_on(lines[6]), "Bz");  // real name
  EXPECT_EQ(answer_on(lines[8]), "Cz");  // voice
  EXPECT_EQ(lines[9], "\x1b[34m  Data  #: \x1b[37mDz      \x1b[34mModem Speed: \x1b[37mHz ");
  EXPECT_EQ(answer_on(lines[11]), "Ez  ");  // address
  EXPECT_EQ(answer_on(lines[12]), "Fz  ");  // city
  EXPECT_EQ(answer_on(lines[14]), "Gz");    // applying
  EXPECT_EQ(answer_on(lines[15]), "Iz");    // groups
  EXPECT_EQ(answer_on(lines[17]), "Jz");    // comments1
  EXPECT_EQ(lines[18], "\x1b[37m            Kz");
}

TEST_F(Form, EchoKeepsEachCellsAttributeAndBackspaceBlanksTheCell) {
  std::vector<std::uint8_t> seen;
  int waits = 0;
  const OnForm handle = on_form(field("handle"));
  typist.before_key = [&] {
    // After "ab", Backspace: the handle's first cells as the applicant sees them.
    if (++waits == 4) {
      for (int c = handle.column; c <= handle.column + 2; ++c) {
        seen.push_back(ch_at(c, handle.row));
        seen.push_back(attr_at(c, handle.row));
      }
    }
  };
  typist.type("ab");
  typist.key(pc::key::backspace);
  typist.line("c");
  answer(std::vector<std::string>(10, ""));
  typist.line("bs.ans");
  ASSERT_EQ(run_form(), 0);
  const std::vector<std::uint8_t> want = {'a', 0x08, ' ', 0x08, 0xF0, 0x08};
  EXPECT_EQ(seen, want);
  const auto lines = lines_of(slurp("BS.ANS"));
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(answer_on(lines[5]), "ac");
}

TEST_F(Form, AFullAnswerRefusesFurtherCharacters) {
  // Each field typed five characters past its room.
  std::vector<std::string> typed;
  for (const Field& f : fields) typed.push_back(std::string(f.capacity + 4, f.name[0]));
  answer(typed);
  typist.line("cap.ans");
  ASSERT_EQ(run_form(), 0);
  const auto lines = lines_of(slurp("CAP.ANS"));
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(answer_on(lines[5]), std::string(19, 'h'));
  EXPECT_EQ(answer_on(lines[6]), std::string(39, 'r'));
  EXPECT_EQ(answer_on(lines[8]), std::string(29, 'v'));
  EXPECT_EQ(answer_on(lines[15]), std::string(19, 'g'));
  EXPECT_EQ(lines[9], "\x1b[34m  Data  #: \x1b[37m" + std::string(29, 'd') +
                          "      \x1b[34mModem Speed: \x1b[37m" + std::string(9, 'm') + " ");
  EXPECT_EQ(answer_on(lines[11]), std::string(49, 'a') + "  ");
  EXPECT_EQ(answer_on(lines[12]), std::string(59, 'c') + "  ");
  EXPECT_EQ(answer_on(lines[14]), std::string(59, 'a'));
  EXPECT_EQ(answer_on(lines[17]), std::string(59, 'c'));
  EXPECT_EQ(lines[18], "\x1b[37m            " + std::string(59, 'c'));
}

TEST_F(Form, HandleShowsOneCellMoreThanItHoldsAndOtherGroupsOneLess) {
  // Where the 19th and last character of each answer stands.
  const OnForm handle = on_form(field("handle")), groups = on_form(field("groups"));
  const int handle_last = handle.column + field("handle").capacity - 2;
  const int groups_last = groups.column + field("groups").capacity - 2;
  EXPECT_EQ(handle.run, field("handle").capacity) << "one ≡ more than the 19 characters";
  EXPECT_EQ(groups.run, field("groups").capacity - 2) << "one ≡ fewer than the 19 characters";
  std::vector<std::uint8_t> handle_end, groups_end;
  typist.before_key = [&] {
    if (typist.left() == 8) {  // the Enter of the last answer: the form filled in
      handle_end = {ch_at(handle_last, handle.row), attr_at(handle_last, handle.row),
                    ch_at(handle_last + 1, handle.row), attr_at(handle_last + 1, handle.row)};
      groups_end = {ch_at(groups_last - 1, groups.row), attr_at(groups_last - 1, groups.row),
                    ch_at(groups_last, groups.row), attr_at(groups_last, groups.row)};
    }
  };
  std::vector<std::string> typed(11, "");
  typed[0] = std::string(30, 'H');
  typed[8] = std::string(30, 'G');
  answer(typed);
  typist.line("hg.ans");
  ASSERT_EQ(run_form(), 0);
  // The 19th character of the handle fills the 19th of its 20 cells; the last stays ≡.
  EXPECT_EQ(handle_end, (std::vector<std::uint8_t>{'H', 0x08, 0xF0, 0x08}));
  // The groups' 18th character fills its last ≡; the 19th runs onto the frame, in its colour.
  EXPECT_EQ(groups_end, (std::vector<std::uint8_t>{'G', 0x08, 'G', 0x01}));
}

TEST_F(Form, ALongAnswerRunsOnOverLabelsAndFrame) {
  // The address's 49 characters run three cells past its ≡, over the frame, each in the colour
  // the form gave the cell; the cell after them keeps the form's character.
  const OnForm address = on_form(field("address"));
  const int past = address.column + address.run;
  ASSERT_EQ(past + 2, address.column + field("address").capacity - 2);
  std::vector<std::uint8_t> seen;
  typist.before_key = [&] {
    if (typist.left() == 10)
      seen = {ch_at(past, address.row),     attr_at(past, address.row),
              ch_at(past + 1, address.row), attr_at(past + 1, address.row),
              ch_at(past + 2, address.row), ch_at(past + 3, address.row)};
  };
  std::vector<std::string> typed(11, "");
  typed[4] = std::string(49, 'x');
  answer(typed);
  typist.line("long.ans");
  ASSERT_EQ(run_form(), 0);
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{'x', form_attr(past, address.row), 'x',
                                             form_attr(past + 1, address.row), 'x',
                                             form_ch(past + 3, address.row)}));
  EXPECT_EQ(form_attr(past + 1, address.row), 0x01) << "the frame's colour";
}

class Dialog : public Form {
 protected:
  // The eleven answers, empty, then the dialog's keys.
  Dialog() { answer(std::vector<std::string>(11, "")); }

  static std::string pad(const std::string& s) { return s + std::string(58 - s.size(), ' '); }

  // The dialog window (columns 11-68, rows 6-22) as text, one string a row.
  static std::vector<std::string> window_rows() {
    std::vector<std::string> rows;
    for (int row = 6; row <= 22; ++row) rows.push_back(text_at(11, 68, row));
    return rows;
  }
  static bool window_white() {
    for (int row = 6; row <= 22; ++row)
      for (int c = 11; c <= 68; ++c)
        if (attr_at(c, row) != 0x0F) return false;
    return true;
  }
  static std::vector<std::string> prompt_only() {
    std::vector<std::string> rows(17, std::string(58, ' '));
    rows[2] = pad("     Filename to save application as: ");
    return rows;
  }
};

TEST_F(Dialog, AsksInTheClearedWindowAndUpperCasesTheName) {
  std::vector<std::string> rows;
  std::pair<int, int> at;
  bool white = false;
  typist.before_key = [&] {
    if (typist.left() == 12) {  // the first key of the name
      rows = window_rows();
      at = cursor();
      white = window_white();
    }
  };
  typist.line("MiXed\x82z.aNs");
  ASSERT_EQ(run_form(), 0);
  EXPECT_EQ(rows, prompt_only());
  EXPECT_EQ(at, std::make_pair(49, 8));
  EXPECT_TRUE(white);
  EXPECT_EQ(listing(), "MIXED\x82Z.ANS ");
  const auto lines = lines_of(slurp("MIXED\x82Z.ANS"));
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[3], "\t\t   Application Filename: \x1b[37m MIXED\x82Z.ANS");
  // The form returns with the dialog window set and cleared.
  const rtl::ConsoleInfo ci = rtl::console_info();
  EXPECT_EQ(ci.mode, rtl::c4350);
  EXPECT_EQ((std::vector<int>{ci.left, ci.top, ci.right, ci.bottom}),
            (std::vector<int>{11, 6, 68, 22}));
  EXPECT_EQ(window_rows(), std::vector<std::string>(17, std::string(58, ' ')));
}

TEST_F(Dialog, TheNameHoldsAWholeEightDotThreeName) {
  typist.line("abcdefgh.ansxyz");
  ASSERT_EQ(run_form(), 0);
  EXPECT_EQ(listing(), "ABCDEFGH.ANS ");
}

TEST_F(Dialog, AnEmptyNameCannotBeSavedAndIsAskedAgain) {
  std::vector<std::string> rows;
  typist.before_key = [&] {
    if (typist.left() == 7) rows = window_rows();  // the first key of the second name
  };
  typist.line("");
  typist.line("ok.ans");
  ASSERT_EQ(run_form(), 0);
  auto want = prompt_only();
  want[0] = pad("     Cannot save as \"\": try another name.");
  EXPECT_EQ(rows, want);
  EXPECT_EQ(listing(), "OK.ANS ");
}

struct OverwriteCase {
  const char* what;
  std::uint16_t key;
  bool replaces;
};

void PrintTo(const OverwriteCase& c, std::ostream* os) {
  *os << c.what;
}

class Overwrite : public Dialog, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, OnlyYesReplacesTheFile) {
  const OverwriteCase& c = GetParam();
  std::ofstream(dir.path() / "OLD.ANS", std::ios::binary) << "old";
  std::vector<std::string> question;
  std::pair<int, int> at{};
  std::vector<std::string> again;
  std::pair<int, int> again_at{};
  typist.before_key = [&] {
    if (typist.left() == (c.replaces ? 1u : 9u)) {  // the answer to the question
      question = window_rows();
      at = cursor();
    } else if (!c.replaces && typist.left() == 8) {  // the first key of the second name
      again = window_rows();
      again_at = cursor();
    }
  };
  typist.line("old.ans");
  typist.key(c.key);
  if (!c.replaces) typist.line("new.ans");
  ASSERT_EQ(run_form(), 0);

  auto want = prompt_only();
  want[2] = pad("     Filename to save application as: old.ans");
  want[3] = pad("     File exists, kill the original? (y/N) ");
  EXPECT_EQ(question, want);
  EXPECT_EQ(at, std::make_pair(54, 9));
  if (c.replaces) {
    EXPECT_EQ(listing(), "OLD.ANS ");
    EXPECT_EQ(lines_of(slurp("OLD.ANS")).size(), 22u);
  } else {
    EXPECT_EQ(again, prompt_only());
    EXPECT_EQ(again_at, std::make_pair(49, 8));
    EXPECT_EQ(listing(), "NEW.ANS OLD.ANS ");
    EXPECT_EQ(slurp("OLD.ANS"), "old");
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, Overwrite,
                         ::testing::Values(OverwriteCase{"y", pc::key::from_ascii('y'), true},
                                           OverwriteCase{"Y", pc::key::from_ascii('Y'), true},
                                           OverwriteCase{"n", pc::key::from_ascii('n'), false},
                                           OverwriteCase{"N", pc::key::from_ascii('N'), false},
                                           OverwriteCase{"Enter", pc::key::enter, false},
                                           OverwriteCase{"Esc", pc::key::esc, false},
                                           OverwriteCase{"F1", pc::key::f1, false}),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(Dialog, ANameThatCannotBeWrittenIsToldAndAskedAgain) {
  fs::create_directory(dir.path() / "SUB");
  std::vector<std::vector<std::string>> told;
  typist.before_key = [&] {
    // The first key of the second and of the third name.
    if (typist.left() == 18 || typist.left() == 9) told.push_back(window_rows());
  };
  typist.line("sub");  // a directory: it exists, and yes, replace it
  typist.key(pc::key::from_ascii('y'));
  typist.line("no/a.ans");  // a folder that is not there
  typist.line("good.ans");
  ASSERT_EQ(run_form(), 0);
  ASSERT_EQ(told.size(), 2u);
  auto want = prompt_only();
  want[0] = pad("     Cannot save as \"SUB\": try another name.");
  EXPECT_EQ(told[0], want);
  want[0] = pad("     Cannot save as \"NO/A.ANS\": try another name.");
  EXPECT_EQ(told[1], want);
  EXPECT_EQ(listing(), "GOOD.ANS SUB ");
}

// Standard input redirected from bytes that end: the keyboard of a batch run.
class Batch : public InFolder {
 protected:
  int run_with(const std::string& input) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    host::HeadlessHost host(fds[0]);
    ::testing::internal::CaptureStderr();
    const int status = dos::run([] { appgen::appform(); }, host, "appgen");
    err = ::testing::internal::GetCapturedStderr();
    ::close(fds[0]);
    return status;
  }
  std::string err;
};

TEST_F(Batch, MissingAnswersAreEmpty) {
  // Three answers, then the input ends before the others and before any name.
  std::ofstream(dir.path() / "KEEP.ANS") << "keep";
  EXPECT_EQ(run_with("one\ntwo\nthree\n"), 1);
  EXPECT_EQ(listing(), "KEEP.ANS ");
  EXPECT_NE(err.find("appgen: no application written"), std::string::npos) << err;
}

TEST_F(Batch, AWholeApplicationIsWritten) {
  std::string input;
  for (int i = 0; i < 11; ++i) input += "answer" + std::to_string(i) + "\n";
  input += "batch.ans\n";
  EXPECT_EQ(run_with(input), 0);
  EXPECT_EQ(listing(), "BATCH.ANS ");
  EXPECT_TRUE(err.empty()) << err;
}

TEST_F(Batch, AnExistingFileIsKeptWhenNoYesComes) {
  std::ofstream(dir.path() / "OLD.ANS") << "old";
  std::string input(11, '\n');
  input += "old.ans\n";
  EXPECT_EQ(run_with(input), 1);
  EXPECT_EQ(listing(), "OLD.ANS ");
  EXPECT_EQ(slurp("OLD.ANS"), "old");
}

TEST_F(Batch, AYesInTheInputReplacesIt) {
  std::ofstream(dir.path() / "OLD.ANS") << "old";
  std::string input(11, '\n');
  input += "old.ans\ny";
  EXPECT_EQ(run_with(input), 0);
  EXPECT_EQ(lines_of(slurp("OLD.ANS")).size(), 22u);
}

}  // namespace
}  // namespace appgen_test
