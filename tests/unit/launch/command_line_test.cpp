// The command line: options with and without a value, operands, and the mistakes.
#include "launch/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Parsed {
  std::optional<int> status;
  bool flag = false;
  std::string value, first, second, err;
};

// Binds one flag, one value option and two operands to p, then parses. The parser writes through
// those references, so p must outlive cl; argv points into args, so args is a writable copy.
Parsed parse(std::vector<std::string> args) {
  Parsed p;
  launch::CommandLine cl("prog", "Does a thing.");
  cl.flag("window", "in a window", p.flag);
  cl.value("rows", "N", "rows", p.value);
  cl.operand("FIRST", "the first", p.first);
  cl.operand("SECOND", "the second", p.second);
  // The name goes in before the pointers are taken: inserting moves the other strings and would
  // leave earlier pointers stale.
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStderr();
  p.status = cl.parse(static_cast<int>(argv.size()), argv.data());
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

TEST(CommandLine, TakesOptionsAndOperandsInAnyOrder) {
  // Operands fill their places in the order they were declared, whatever stands between them: a
  // goes to FIRST and b to SECOND.
  const Parsed p = parse({"a", "--rows", "50", "--window", "b"});
  EXPECT_EQ(p.status, std::nullopt);
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.value, "50");
  EXPECT_EQ(p.first, "a");
  EXPECT_EQ(p.second, "b");
  EXPECT_EQ(parse({"--rows=25"}).value, "25");
  EXPECT_EQ(parse({"--", "--window"}).first, "--window") << "after -- an operand";
  EXPECT_EQ(parse({}).status, std::nullopt);
}

TEST(CommandLine, AMistakeIsOneLineOnStandardErrorAndStatus2) {
  // In turn: an unknown long option, an unknown short one, a third operand where two are declared,
  // a value option with nothing after it, and a flag given a value.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--nope"}, {"-n"}, {"a", "b", "c"}, {"--rows"}, {"--window=1"}}) {
    const Parsed p = parse(args);
    EXPECT_EQ(p.status, 2) << args[0];
    // rfind from position 0 can match only at the start, so this asks whether the message begins
    // with the program's name.
    EXPECT_EQ(p.err.rfind("prog: ", 0), 0u) << p.err;
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndOperand) {
  launch::CommandLine cl("prog", "Does a thing.");
  bool flag = false;
  std::string value;
  cl.flag("window", "in a window", flag);
  cl.value("rows", "N", "rows on the screen", value);
  cl.operand("DIR", "the folder", value);
  const std::string help = cl.help_text();
  EXPECT_EQ(help.rfind("usage: prog [OPTION]... [DIR]\nDoes a thing.\n", 0), 0u) << help;
  // --help and --version are not declared above, so the parser adds them itself.
  for (const char* s : {"--window", "--rows N", "rows on the screen", "DIR", "--help", "--version"})
    EXPECT_NE(help.find(s), std::string::npos) << s;
}

TEST(CommandLine, HelpEndsWithItsSectionsAndMessagesUseTheInstalledName) {
  launch::CommandLine cl("viewer", "Shows files.");
  cl.section("keys", "  Esc  leaves");
  EXPECT_TRUE(cl.help_text().ends_with("\nkeys:\n  Esc  leaves\n")) << cl.help_text();
  // parse takes the name from the last part of argv[0], so zulk-viewer replaces the viewer given
  // at construction.
  std::string started = "/usr/bin/zulk-viewer", wrong = "--nope";
  std::vector<char*> argv{started.data(), wrong.data()};
  testing::internal::CaptureStderr();
  EXPECT_EQ(cl.parse(2, argv.data()), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("zulk-viewer: unknown option", 0), 0u);
  EXPECT_EQ(cl.program(), "zulk-viewer");
}

// What ansishot's command line asks of it: any number of operands, short options, an empty
// value told from none, an alias, opposites of which the last wins, groups in the help.
TEST(CommandLine, RepeatedOperandsShortOptionsAndEmptyValues) {
  struct Run {
    std::optional<int> status;
    std::vector<std::string> files;
    std::string jobs, err;
    // Optional, so that --out with an empty value differs from no --out at all; jobs, a plain
    // string, cannot tell the two apart.
    std::optional<std::string> out;
    std::optional<bool> ice;
  };
  auto run = [](std::vector<std::string> args) {
    Run r;
    launch::CommandLine cl("prog", "Does a thing.");
    cl.alias("h", "help");
    cl.operands("FILE", "the files", r.files);
    cl.value("j", "N", "at a time", r.jobs);
    cl.value("out", "DIR", "the folder", r.out);
    // The last of --ice and --no-ice decides, since each handler overwrites what the other set;
    // ice stays empty when neither is given.
    cl.flag("ice", "on", [&r] { r.ice = true; });
    cl.flag("no-ice", "off", [&r] { r.ice = false; });
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.status = cl.parse(static_cast<int>(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
  };
  const Run r = run({"a", "-j", "4", "b", "--out", "", "c", "--ice", "--no-ice"});
  EXPECT_EQ(r.status, std::nullopt) << r.err;
  EXPECT_EQ(r.files, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(r.jobs, "4");
  EXPECT_EQ(r.out, std::optional<std::string>(""));
  EXPECT_EQ(r.ice, std::optional<bool>(false));
  EXPECT_EQ(run({"-j7"}).jobs, "7");
  EXPECT_EQ(run({"--out=d"}).out, std::optional<std::string>("d"));
  EXPECT_EQ(run({"a"}).out, std::nullopt);
  EXPECT_EQ(run({"-"}).files, std::vector<std::string>{"-"}) << "standard input's name";
  EXPECT_EQ(run({"-h"}).status, 0);
  // -hx is refused although -h alone is good. The last case carries raw Esc and BEL bytes, which
  // could set a terminal's title if the message repeated them as they are.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-j"}, {"-x"}, {"--ice=1"}, {"-hx"}, {"--nope\x1b]0;title\x07"}}) {
    const Run bad = run(args);
    EXPECT_EQ(bad.status, 2) << args[0];
    EXPECT_EQ(bad.err.find_first_of("\x1b\x07"), std::string::npos) << "shown escaped";
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
  }
}

TEST(CommandLine, HelpShowsUsageFormsGroupsAndLinesGoingOn) {
  launch::CommandLine cl("prog", "Does a thing.");
  std::vector<std::string> files;
  std::string jobs;
  bool mono = false;
  cl.alias("h", "help");
  // Forms given here replace the generated usage line; the second is indented by seven spaces, the
  // width of "usage: ", to stand under the first.
  cl.usage({"FILE...", "--out DIR FILE..."});
  cl.operands("FILE", "the files", files);
  cl.group("What is drawn");
  // The line break in the text is kept, and the second line gets 14 spaces so that it starts where
  // the descriptions do.
  cl.flag("mono", "no colours,\nnone at all", mono);
  cl.value("j", "N", "at a time", jobs);
  const std::string help = cl.help_text();
  EXPECT_EQ(help.rfind("usage: prog FILE...\n       prog --out DIR FILE...\nDoes a thing.\n", 0),
            0u)
      << help;
  for (const char* s : {"  -h, --help ",
                        "\nWhat is drawn:\n  --mono      no colours,\n"
                        "              none at all\n  -j N        at a time\n"})
    EXPECT_NE(help.find(s), std::string::npos) << s << "\n" << help;
  // With no usage forms set, the line is built from the declarations, and a repeating operand is
  // shown in brackets with dots after it.
  launch::CommandLine plain("prog", "Does a thing.");
  plain.operands("FILE", "the files", files);
  EXPECT_EQ(plain.help_text().rfind("usage: prog [OPTION]... [FILE]...\n", 0), 0u);
}

}  // namespace
