/*
 * Checks the DOS-style file calls against real files of the host: searching by wildcard, creating,
 * writing, reading, seeking and removing. Most tests put files into a temporary current folder
 * with plain C++ streams, go through the dos functions, then read the result back with streams
 * again, so the two sides check one another. Handles come from create_text or open_read and are
 * given to the other calls until close; a search keeps its place in a FindData between findfirst
 * and findnext. Failures show as -1 or false.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "booted.h"
#include "dos/files.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in a fresh, empty current directory.
class InTempDir : public Booted {
 protected:
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // file, so its content is complete before the next call looks at it.
  static void touch(const std::string& name, const std::string& content = "x") {
    std::ofstream(name, std::ios::binary) << content;
  }
  // A file that cannot be opened gives an empty string, the same as an empty file, so a test that
  // cares must check that the file exists.
  static std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Lists the matches in the order the search yields them. The same fd has to go to findfirst and
  // then to findnext, as it carries the search; the first result other than 0 ends the loop, so no
  // match gives an empty list.
  std::vector<std::string> find_all(const char* pattern, std::uint8_t attrib = 0) {
    std::vector<std::string> names;
    dos::FindData fd;
    for (int rc = dos::findfirst(pattern, fd, attrib); rc == 0; rc = dos::findnext(fd))
      names.push_back(fd.name);
    return names;
  }

  TempDir dir;
};

TEST_F(InTempDir, SearchIgnoresCaseAndFindsOrdinaryFilesOnlyInByteOrder) {
  // The last four names are near misses: a leading dot hides .e.ans although the pattern fits it,
  // f.ansi and g.an have a longer and a shorter extension, and hans has no dot. Byte order puts B
  // (0x42) before a (0x61) and c (0x63).
  for (const char* n : {"c.Ans", "a.ans", "B.ANS", ".e.ans", "f.ansi", "g.an", "hans"}) touch(n);
  fs::create_directory("d.ans");
  const std::vector<std::string> want = {"B.ANS", "a.ans", "c.Ans"};
  EXPECT_EQ(find_all("*.ANS"), want);
  EXPECT_EQ(find_all("*.ans"), want);
  EXPECT_EQ(find_all("*.ANS"), want) << "the same order every time";
  const std::vector<std::string> with_dirs = {"B.ANS", "a.ans", "c.Ans", "d.ans"};
  // The directory attribute adds folders to the ordinary files; it does not narrow the search to
  // folders.
  EXPECT_EQ(find_all("*.ANS", dos::attr_directory), with_dirs);
}

TEST_F(InTempDir, ALongNameComesBackWhole) {
  // 36 letters and a 4-character extension make 40, far beyond the 12 characters of a DOS 8.3
  // name.
  const std::string name = std::string(36, 'n') + ".ans";
  ASSERT_EQ(name.size(), 40u);
  touch(name);
  EXPECT_EQ(find_all("*.ANS"), std::vector<std::string>{name});
}

TEST_F(InTempDir, SearchWithNoMatchFails) {
  dos::FindData fd;
  EXPECT_EQ(dos::findfirst("*.ANS", fd, 0), -1);
}

TEST(Wildcards, DosPatterns) {
  EXPECT_TRUE(dos::wildcard_match("*.ANS", "x.ans"));
  // A star also matches nothing, while a question mark takes exactly one character here, so qq.ans
  // fails below.
  EXPECT_TRUE(dos::wildcard_match("*.ANS", ".ans"));
  EXPECT_FALSE(dos::wildcard_match("*.ANS", "x.ansi"));
  EXPECT_TRUE(dos::wildcard_match("?.ANS", "q.ans"));
  EXPECT_FALSE(dos::wildcard_match("?.ANS", "qq.ans"));
  // As in DOS, *.* also takes a name without a dot.
  EXPECT_TRUE(dos::wildcard_match("*.*", "noext"));
  EXPECT_TRUE(dos::wildcard_match("A*B", "aXYZb"));
}

TEST_F(InTempDir, TextStreamWritesLfAsCrLfAndEveryOtherByteUnchanged) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const int h = dos::create_text("OUT.TXT");
  ASSERT_GE(h, dos::first_file_handle);
  ASSERT_TRUE(dos::write_text(h, all.data(), all.size()));
  ASSERT_TRUE(dos::close(h));
  // Byte 10 is the LF, so 256 bytes become 257. The lone CR at 13 stays single, and byte 26, the
  // DOS end-of-file mark, is written like the rest.
  std::string want = all.substr(0, 10) + "\r\n" + all.substr(11);
  EXPECT_EQ(slurp("OUT.TXT"), want);
}

TEST_F(InTempDir, CreateTruncatesAnExistingFile) {
  touch("OLD.ANS", std::string(5000, 'z'));
  const int h = dos::create_text("OLD.ANS");
  ASSERT_TRUE(dos::write_text(h, "new\n"));
  ASSERT_TRUE(dos::close(h));
  // The new text is 5 bytes long; had the 5000 old ones not been cut off, the rest of them would
  // follow it.
  EXPECT_EQ(slurp("OLD.ANS"), "new\r\n");
}

TEST_F(InTempDir, NamesStandForAnExistingFileWhateverTheirCase) {
  touch("old.ans", std::string(5000, 'z'));
  fs::create_directory("sub");
  touch("sub/Pic.Ans");
  EXPECT_TRUE(dos::exists("OLD.ANS"));
  // Letter case is ignored in the folder part of a path as well as in the file name.
  EXPECT_TRUE(dos::exists("SUB/PIC.ANS"));
  EXPECT_TRUE(dos::exists("Sub"));
  // Creating truncates that file under its own name; no second file comes beside it.
  const int h = dos::create_text("OLD.ANS");
  ASSERT_TRUE(dos::write_text(h, "new\n"));
  ASSERT_TRUE(dos::close(h));
  EXPECT_EQ(slurp("old.ans"), "new\r\n");
  // The two entries are old.ans and sub; a separate OLD.ANS would make three.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
  EXPECT_TRUE(dos::remove("Old.Ans"));
  EXPECT_FALSE(fs::exists("old.ans"));

  // Two names differing only in case: a third spelling stands for neither, as written.
  touch("twin.ans");
  touch("TWIN.ans");
  EXPECT_FALSE(dos::exists("TWIN.ANS"));
  EXPECT_TRUE(dos::exists("twin.ans"));
}

// The three names are an empty one, a folder, and a file within a folder that does not exist.
TEST_F(InTempDir, CreateFailsWhereNoFileCanBe) {
  fs::create_directory("ADIR");
  EXPECT_EQ(dos::create_text(""), -1);
  EXPECT_EQ(dos::create_text("ADIR"), -1);
  EXPECT_EQ(dos::create_text("NOWHERE/X.ANS"), -1);
}

TEST_F(InTempDir, AFullDiskIsReportedAtTheLatestByClose) {
  // On Linux, writes to /dev/full fail with "no space left". The result of write_text is not
  // checked, since the bytes may still sit in a buffer then; close is the last point where the
  // loss can be told.
  const int h = dos::create_text("/dev/full");
  ASSERT_GE(h, 0);
  dos::write_text(h, "some text\n");
  EXPECT_FALSE(dos::close(h));
}

TEST_F(InTempDir, ReadingOneByteARequestSeekAndLength) {
  std::string content;
  // Multiplying by 7 and keeping the low byte runs through all 256 values before repeating, so the
  // content holds zeros, line ends and bytes above 127.
  for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7);
  touch("BIG.ANS", content);
  const int h = dos::open_read("BIG.ANS");
  ASSERT_GE(h, dos::first_file_handle);
  EXPECT_EQ(dos::filelength(h), 200000);
  std::string got;
  unsigned char b;
  while (dos::read(h, &b, 1) == 1) got += static_cast<char>(b);
  EXPECT_EQ(got, content);
  EXPECT_EQ(dos::read(h, &b, 1), 0);
  EXPECT_EQ(dos::seek(h, 70000, dos::seek_set), 70000);
  ASSERT_EQ(dos::read(h, &b, 1), 1);
  // 70000 * 7 is 490000, whose low byte is 16.
  EXPECT_EQ(b, static_cast<unsigned char>(70000 * 7));
  EXPECT_EQ(dos::seek(h, 0, dos::seek_set), 0);
  ASSERT_EQ(dos::read(h, &b, 1), 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(dos::seek(h, 0, dos::seek_set), 0);
  std::string in_blocks(content.size(), '\0');
  EXPECT_EQ(dos::read(h, in_blocks.data(), 150000), 150000);
  EXPECT_EQ(dos::read(h, in_blocks.data() + 150000, 150000), 50000);
  EXPECT_EQ(in_blocks, content) << "a read of many bytes gives what is left, then 0";
  EXPECT_TRUE(dos::close(h));
  EXPECT_FALSE(dos::close(h)) << "a closed handle is gone";
  // A closed handle gives -1, which a caller can tell from the 0 at the end of a file.
  EXPECT_EQ(dos::read(h, &b, 1), -1);
}

TEST_F(InTempDir, OpenFailsForMissingFilesAndDirectories) {
  fs::create_directory("D.ANS");
  EXPECT_EQ(dos::open_read("MISSING.ANS"), -1);
  EXPECT_EQ(dos::open_read("D.ANS"), -1);
  EXPECT_TRUE(dos::exists("D.ANS"));
  EXPECT_FALSE(dos::exists("MISSING.ANS"));
  EXPECT_FALSE(dos::exists(""));
}

TEST_F(InTempDir, WhatIsNoOrdinaryFileOpensAtOnceAndReadsAsEmpty) {
  ASSERT_EQ(::mkfifo("PIPE.ANS", 0644), 0);
  const int fifo = dos::open_read("PIPE.ANS");  // a blocking open would wait for a writer
  ASSERT_GT(fifo, 0);
  // Reading /dev/zero itself would never come to an end; here it has length 0 and is at its end
  // from the start, like the pipe.
  const int zero = dos::open_read("/dev/zero");
  ASSERT_GT(zero, 0);
  for (const int h : {fifo, zero}) {
    std::uint8_t b = 0;
    EXPECT_EQ(dos::read(h, &b, 1), 0);
    EXPECT_EQ(dos::read(h, &b, 1), 0);
    EXPECT_EQ(dos::filelength(h), 0);
    EXPECT_EQ(dos::seek(h, 0, dos::seek_end), 0);
    EXPECT_EQ(dos::eof(h), 1);
    EXPECT_TRUE(dos::close(h));
  }
}

TEST_F(InTempDir, EofIsWhereTheFileEndsNow) {
  touch("CUT.ANS", std::string(100, 'c'));
  const int h = dos::open_read("CUT.ANS");
  ASSERT_GT(h, 0);
  EXPECT_EQ(dos::eof(h), 0);
  char c = 0;
  EXPECT_EQ(dos::read(h, &c, 1), 1);
  EXPECT_EQ(c, 'c');
  EXPECT_EQ(dos::eof(h), 0);
  // The file shrinks under the open handle: the position is 1 and the length now 0. A length
  // remembered from opening would still say 100, and eof would answer 0.
  ASSERT_EQ(::truncate("CUT.ANS", 0), 0);
  EXPECT_EQ(dos::eof(h), 1);
  EXPECT_TRUE(dos::close(h));
  EXPECT_EQ(dos::eof(h), -1);
}

}  // namespace

namespace {

// Root may write to a file whatever its permission bits say, so for root the refusal cannot be
// left to the system's open; the mode itself has to be looked at.
TEST_F(InTempDir, AReadOnlyFileIsNeitherReplacedNorTruncatedEvenForRoot) {
  touch("KEEP.ANS", "old content");
  ::chmod("KEEP.ANS", 0444);
  EXPECT_EQ(dos::create_text("KEEP.ANS"), -1);
  EXPECT_EQ(slurp("KEEP.ANS"), "old content");
  EXPECT_EQ(find_all("KEEP.ANS").size(), 1u);
  dos::FindData fd;
  // Attribute 0 in the search still finds a read-only file; the missing write permission shows in
  // fd.attrib.
  ASSERT_EQ(dos::findfirst("KEEP.ANS", fd, 0), 0);
  EXPECT_NE(fd.attrib & dos::attr_readonly, 0);
}

}  // namespace
