// The place a program is started in: a folder, a pack or a file, and where a file stands in
// the listing that the program's keys reach it by.
#include "launch/operand.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dos/files.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Entered {
  std::optional<int> status;
  std::string file, err;
  fs::path cwd;
};

// Runs enter_operand and notes where the process stands afterwards, since success on a folder
// changes the current folder of the whole process. A null file pointer tells it that the program
// takes no single file.
Entered enter(const std::string& operand, bool takes_file = true) {
  Entered e;
  testing::internal::CaptureStderr();
  e.status = launch::enter_operand(operand, "prog", takes_file ? &e.file : nullptr);
  e.err = testing::internal::GetCapturedStderr();
  e.cwd = fs::current_path();
  return e;
}

class Places : public ::testing::Test {
 protected:
  // dir is built before this body runs, so the relative names below are made inside it. The
  // listing test needs the mixed case, the other extension and the hidden name.
  Places() {
    fs::create_directories("art/sub");
    for (const char* name : {"art/B.ANS", "art/a.ans", "art/C.ans", "art/notes.txt", "art/.h.ans"})
      std::ofstream(name) << "x";
    ::mkfifo("fifo", 0644);
  }
  // The mount outlasts a single test, so it is undone here for the next one, before dir is
  // destroyed.
  ~Places() override { dos::mount(nullptr); }
  TempDir dir;
};

TEST_F(Places, AFolderBecomesTheCurrentOne) {
  const Entered e = enter("art");
  EXPECT_EQ(e.status, std::nullopt) << e.err;
  EXPECT_EQ(e.cwd, dir.path() / "art");
  EXPECT_EQ(e.file, "");
}

TEST_F(Places, AFileItsFolderAndItsPlaceInTheListing) {
  const Entered e = enter("art/C.ans");
  ASSERT_EQ(e.status, std::nullopt) << e.err;
  EXPECT_EQ(e.cwd, dir.path() / "art");
  EXPECT_EQ(e.file, "C.ans");
  // The pattern matches whatever the case, so a.ans counts too; index counts from 0, which puts
  // C.ans at 1.
  const auto at = launch::listing_place("*.ANS", e.file);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->index, 1u);  // B.ANS, C.ans, a.ans: in byte order
  EXPECT_EQ(at->count, 3u);
  EXPECT_FALSE(launch::listing_place("*.ANS", "notes.txt"));
  EXPECT_FALSE(launch::listing_place("*.ANS", ".h.ans")) << "hidden, so not listed";
}

TEST_F(Places, WhatCannotBeAPlaceIsOneLineAndStatus2) {
  // A name that exists but is a fifo gets its own message, and an Esc byte in a name is shown as
  // the four characters \x1b.
  const std::pair<const char*, const char*> cases[] = {
      {"missing", "prog: cannot open missing: No such file or directory\n"},
      {"fifo", "prog: fifo: not a file or a folder\n"},
      {"no\x1b[2Jpe", "prog: cannot open no\\x1b[2Jpe: No such file or directory\n"},
  };
  for (const auto& [operand, message] : cases) {
    const Entered e = enter(operand);
    EXPECT_EQ(e.status, 2) << operand;
    EXPECT_EQ(e.err, message);
    EXPECT_EQ(e.cwd, dir.path());
  }
  // A file is accepted when a file pointer is passed; without one, only a folder or a pack will
  // do.
  const Entered e = enter("art/B.ANS", false);
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.err, "prog: art/B.ANS: not a folder (a folder or a ZIP pack is taken)\n");
}

TEST_F(Places, APackIsMountedAndWhatItCannotBeIsSaid) {
  std::ofstream("bad.zip") << "not a pack";
  Entered e = enter("bad.zip");
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.err.rfind("prog: cannot read the pack bad.zip: ", 0), 0u) << e.err;
  // A pack that cannot be read leaves nothing mounted.
  EXPECT_FALSE(dos::mounted());
  // The smallest pack: no entries, only the end of its central directory.
  std::ofstream("empty.zip", std::ios::binary)
      << std::string("PK\x05\x06", 4) + std::string(18, '\0');
  e = enter("empty.zip");
  EXPECT_EQ(e.status, std::nullopt) << e.err;
  EXPECT_TRUE(dos::mounted());
  EXPECT_EQ(e.cwd, dir.path()) << "the host's folder stays as it was";
}

}  // namespace
