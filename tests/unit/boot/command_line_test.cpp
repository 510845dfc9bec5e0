// The command line: options with and without a value, operands, and the mistakes.
#include "boot/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// An empty status stands for a command line that was accepted, so the caller goes on; a number is
// the exit status to end with, 2 for a mistake.
struct Parsed {
  std::optional<int> status;
  bool flag = false;
  std::string value, first, second, err;
};

// Builds a fresh CommandLine whose options write straight into p, runs it with standard error
// captured, and hands back the results. Two operands are declared, so a third one is a mistake.
Parsed parse(std::vector<std::string> args) {
  Parsed p;
  pc::CommandLine cl("prog", "Does a thing.");
  cl.flag("window", "in a window", p.flag);
  cl.value("rows", "N", "rows", p.value);
  cl.operand("FIRST", "the first", p.first);
  cl.operand("SECOND", "the second", p.second);
  // The program name fills argv[0] and must go in before the pointers are gathered: inserting
  // afterwards would move the strings and leave argv dangling.
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStderr();
  p.status = cl.parse(static_cast<int>(argv.size()), argv.data());
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

TEST(CommandLine, TakesOptionsAndOperandsInAnyOrder) {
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
  // The five lists are an unknown long option, an unknown short one, a third operand, a missing
  // value, and a value given to a flag.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--nope"}, {"-n"}, {"a", "b", "c"}, {"--rows"}, {"--window=1"}}) {
    const Parsed p = parse(args);
    EXPECT_EQ(p.status, 2) << args[0];
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(p.err.rfind("prog: ", 0), 0u) << p.err;
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndOperand) {
  pc::CommandLine cl("prog", "Does a thing.");
  bool flag = false;
  std::string value;
  cl.flag("window", "in a window", flag);
  cl.value("rows", "N", "rows on the screen", value);
  cl.operand("DIR", "the folder", value);
  const std::string help = cl.help_text();
  EXPECT_EQ(help.rfind("usage: prog [OPTION]... [DIR]\nDoes a thing.\n", 0), 0u) << help;
  for (const char* s : {"--window", "--rows N", "rows on the screen", "DIR", "--help", "--version"})
    EXPECT_NE(help.find(s), std::string::npos) << s;
}

TEST(CommandLine, HelpEndsWithItsSectionsAndMessagesUseTheInstalledName) {
  pc::CommandLine cl("viewer", "Shows files.");
  cl.section("keys", "  Esc  leaves");
  EXPECT_TRUE(cl.help_text().ends_with("\nkeys:\n  Esc  leaves\n")) << cl.help_text();
  // The name from the constructor, "viewer", gives way to the last part of the path in argv[0].
  std::string started = "/usr/bin/zulk-viewer", wrong = "--nope";
  std::vector<char*> argv{started.data(), wrong.data()};
  testing::internal::CaptureStderr();
  EXPECT_EQ(cl.parse(2, argv.data()), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("zulk-viewer: unknown option", 0), 0u);
  EXPECT_EQ(cl.program(), "zulk-viewer");
}

}  // namespace
