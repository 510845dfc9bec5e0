// A ZIP pack mounted as DOS's current folder: what searches list, what files read, and that
// nothing a pack holds reaches the host's file system.
#include "dos/pack.h"

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "booted.h"
#include "dos/files.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// One entry of a pack to be written. The name goes in exactly as given, so tests can use names
// that climb out of the pack or hold control bytes.
struct Member {
  std::string name;
  std::string data;
};

// Writes a ZIP pack of `members`, deflated or stored (libarchive's writer keeps the names as
// given).
void write_zip(const fs::path& path, const std::vector<Member>& members, bool deflate) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  EXPECT_EQ(
      archive_write_set_options(a, deflate ? "zip:compression=deflate" : "zip:compression=store"),
      ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  // An entry's header, with its size, has to be written before its data; the entry object is made
  // and freed once for each member.
  for (const Member& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_copy_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
    EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
    EXPECT_EQ(archive_write_data(a, m.data.data(), m.data.size()),
              static_cast<la_ssize_t>(m.data.size()));
    archive_entry_free(e);
  }
  // Closing writes the ZIP's central directory, the list of entries at the end of the file, so the
  // pack is complete on disk before a test opens it.
  archive_write_close(a);
  archive_write_free(a);
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Bytes that deflate cannot shrink much, so that a damaged byte is deep in the stream.
std::string noise(std::size_t n) {
  std::string s;
  // The fixed seed gives the same bytes on each run, which lets tests rely on where damage falls.
  // The 32-bit product wraps round, as unsigned arithmetic may.
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245 + 12345;
    // Takes the upper half of x and maps it to 90 values, 0x20 to 0x79, so the noise is printable
    // text without line ends.
    s += static_cast<char>(0x20 + (x >> 16) % 90);
  }
  return s;
}

// Each test: an empty current folder holding the pack in its own sub-folder, so that anything
// written beside the pack or in the current folder shows.
class Mounted : public Booted {
 protected:
  // Takes the pack away before the Booted part is destroyed, so that the next test does not start
  // inside it.
  ~Mounted() override { dos::mount(nullptr); }

  // Mounts `members` as a pack; the entries it left out come back.
  std::vector<std::string> mount(const std::vector<Member>& members, bool deflate = true) {
    // An existing folder is no error here, so one test may mount several times; each new pack
    // replaces the old file.
    fs::create_directory(dir.path() / "packs");
    const fs::path pack = dir.path() / "packs" / "pack.zip";
    write_zip(pack, members, deflate);
    return mount_file(pack);
  }
  // Opens the pack and hands its folder over to DOS by moving it, so m.folder is empty afterwards.
  // What the test still needs is kept apart: the damage list in the fixture, the left-out entries
  // as the result.
  std::vector<std::string> mount_file(const fs::path& pack) {
    dos::PackMount m = dos::open_pack(pack.string());
    EXPECT_TRUE(m.folder) << m.error;
    damaged = m.damaged;
    dos::mount(std::move(m.folder));
    return m.skipped;
  }

  static std::vector<std::string> find_all(const char* pattern, std::uint8_t attrib = 0) {
    std::vector<std::string> names;
    dos::FindData fd;
    for (int rc = dos::findfirst(pattern, fd, attrib); rc == 0; rc = dos::findnext(fd))
      names.push_back(fd.name);
    return names;
  }

  // The whole file through DOS, a byte a read as the viewer reads it.
  static std::string read_all(const char* name) {
    const int h = dos::open_read(name);
    // The marker keeps a failed open distinct from an empty file, which gives an empty string.
    if (h < 0) return "<no open>";
    std::string got;
    unsigned char b;
    while (dos::read(h, &b, 1) == 1) got += static_cast<char>(b);
    dos::close(h);
    return got;
  }

  // What is in the folders a test could have written to, but the pack itself.
  std::vector<fs::path> written() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.path().filename() != "pack.zip" && e.path().filename() != "packs")
        found.push_back(e.path());
    return found;
  }

  // Spoils `n` bytes of the pack at `offset` after the first place `found` is in it (for a
  // name, its entry's local header), and mounts it again.
  void spoil(const std::string& found, std::size_t offset, std::size_t n) {
    // The pack is unmounted first, as its file is about to be rewritten; mount_file then opens the
    // spoiled version and replaces the damage list.
    dos::mount(nullptr);
    const fs::path pack = dir.path() / "packs" / "pack.zip";
    std::string bytes = slurp(pack);
    const std::size_t at = bytes.find(found);
    ASSERT_NE(at, std::string::npos);
    // The range must lie within the file, since it is not checked. XOR with 0x5A changes each byte
    // it touches, whatever its value: '0' (0x30) becomes 'j' (0x6A).
    for (std::size_t i = at + offset; i < at + offset + n; ++i)
      bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    std::ofstream(pack, std::ios::binary | std::ios::trunc) << bytes;
    mount_file(pack);
  }

  TempDir dir;
  // The tests look at this list after reading, because a damaged entry still mounts. It belongs to
  // the pack mounted last.
  std::shared_ptr<const std::vector<std::string>> damaged;
};

TEST_F(Mounted, APackOfOneFolderListsThatFolderAndLeavesOutNamesThatLeaveIt) {
  const std::string control = std::string("ctl\x01\x1b[31m.ans");
  // The entries that stay all lie in ART, so ART becomes the current folder; the four names
  // leading out of the pack do not count against that.
  const auto skipped = mount({{"ART/HELLO.ANS", "hello\r\n"},
                              {"ART/b.ans", "b"},
                              {"ART/" + control, "c"},
                              {"ART/notes.txt", "text"},
                              {"../../x.ans", "evil"},
                              {"/abs.ans", "evil"},
                              {"ART/..\\..\\y.ans", "evil"},
                              {"C:\\z.ans", "evil"}});
  EXPECT_EQ(find_all("*.ANS"), (std::vector<std::string>{"HELLO.ANS", "b.ans", control}));
  // Messages show a backslash as \x5c where the name also has a slash, but C:\z.ans, with a
  // backslash alone, comes back with a slash.
  const std::vector<std::string> want_skipped = {
      "../../x.ans: its name leaves the pack", "/abs.ans: its name leaves the pack",
      "ART/..\\x5c..\\x5cy.ans: its name leaves the pack", "C:/z.ans: its name leaves the pack"};
  EXPECT_EQ(skipped, want_skipped);
  EXPECT_EQ(read_all("HELLO.ANS"), "hello\r\n");
  EXPECT_EQ(read_all(control.c_str()), "c");
  EXPECT_EQ(read_all("hello.ans"), "hello\r\n") << "letter case ignored";
  // Neither a left-out entry nor a file of the host can be opened while the pack is mounted.
  // ART/HELLO.ANS fails too, as ART is already the current folder and holds no ART of its own.
  for (const char* name : {"../../x.ans", "x.ans", "/abs.ans", "abs.ans", "../pack.zip",
                           "/etc/passwd", "ART/HELLO.ANS", ""})
    EXPECT_EQ(dos::open_read(name), -1) << name;
  dos::FindData fd;
  ASSERT_EQ(dos::findfirst("HELLO.ANS", fd, 0), 0);
  // Five letters, CR and LF make 7: the size is that of the unpacked data.
  EXPECT_EQ(fd.size, 7u);
  EXPECT_EQ(fd.attrib & dos::attr_readonly, dos::attr_readonly);
  EXPECT_TRUE(written().empty());
}

TEST_F(Mounted, WhatIsLeftOutIsSaidInBoundedLines) {
  std::vector<Member> members = {{"A.ANS", "a"}, {"A.ANS", "again"}, {std::string(2000, 'n'), ""}};
  // These 150 names give more lines than the limit allows, so the list stops at max_pack_lines and
  // one closing line counts the rest.
  for (int i = 0; i < 150; ++i) members.push_back({"../" + std::to_string(i) + ".ans", "x"});
  const auto skipped = mount(members);
  ASSERT_EQ(skipped.size(), dos::max_pack_lines + 1);
  // A name of 2000 characters is cut to its first 64 in the message, so a line is bounded as well
  // as the number of lines.
  EXPECT_EQ(skipped[0], std::string(64, 'n') + "...: its name is too long");
  EXPECT_EQ(skipped[1], "../0.ans: its name leaves the pack");
  EXPECT_EQ(skipped.back(), "and 52 more entries");
  EXPECT_EQ(find_all("*.*"), std::vector<std::string>{"A.ANS"});
  EXPECT_EQ(read_all("A.ANS"), "a") << "the first of two entries of one name";
}

TEST_F(Mounted, APackWithFilesBesideItsFolderKeepsItsRoot) {
  // README.ANS lies outside a folder, so there is no single folder to step into. Art and art stay
  // two folders, and byte order puts README.ANS between them.
  mount({{"README.ANS", "r"}, {"Art/PIC.ANS", "pic"}, {"art/two.ans", "two"}});
  EXPECT_EQ(find_all("*.ANS"), std::vector<std::string>{"README.ANS"});
  EXPECT_EQ(find_all("*", dos::attr_directory),
            (std::vector<std::string>{"Art", "README.ANS", "art"}));
  EXPECT_EQ(read_all("Art/PIC.ANS"), "pic");
  EXPECT_TRUE(dos::exists("art/two.ans"));
  EXPECT_FALSE(dos::exists("art/none.ans"));
}

TEST_F(Mounted, NestedSingleFoldersAreAllStepped) {
  // The leading ./ is dropped, and pack/ART and PACK/art count as one folder although their case
  // differs, so both files end up side by side.
  mount({{"./pack/ART/A.ANS", "a"}, {"PACK/art/B.ANS", "b"}});
  EXPECT_EQ(find_all("*.ANS"), (std::vector<std::string>{"A.ANS", "B.ANS"}));
}

TEST_F(Mounted, NothingCanBeWrittenOrRemoved) {
  mount({{"A.ANS", "a"}});
  // Creating must fail both for a name in the pack and for a new one; falling back to the host's
  // folder would leave a file that written() finds.
  EXPECT_EQ(dos::create_text("A.ANS"), -1);
  EXPECT_EQ(dos::create_text("NEW.ANS"), -1);
  EXPECT_FALSE(dos::remove("A.ANS"));
  EXPECT_EQ(read_all("A.ANS"), "a");
  EXPECT_TRUE(written().empty());
}

TEST_F(Mounted, ReadsSeeksBackAndForthAndLength) {
  const std::string content = noise(300000);
  // A stored entry can be read from anywhere, but a deflated stream can only be unpacked from its
  // start onwards, so seeking back takes a different path for each kind.
  for (const bool deflate : {true, false}) {
    mount({{"BIG.ANS", content}}, deflate);
    const int h = dos::open_read("BIG.ANS");
    ASSERT_GE(h, dos::first_file_handle);
    EXPECT_EQ(dos::filelength(h), 300000);
    EXPECT_EQ(dos::eof(h), 0);
    std::string got(1000, '\0');
    // Each (offset, whence) then a read of 1000 bytes, checked against the content.
    const std::pair<std::int32_t, int> seeks[] = {{0, dos::seek_set},     {250000, dos::seek_set},
                                                  {-1000, dos::seek_end}, {100, dos::seek_set},
                                                  {70000, dos::seek_cur}, {-500, dos::seek_cur},
                                                  {299999, dos::seek_set}};
    // The position carries over between steps: after the read at 100 it is 1100, so 70000 from
    // there is 71100; the read moves it to 72100, and -500 gives 71600.
    for (const auto& [offset, whence] : seeks) {
      const std::int32_t at = dos::seek(h, offset, whence);
      ASSERT_GE(at, 0) << offset;
      const int n = dos::read(h, got.data(), 1000);
      // substr stops at the end of the content, so its size is also the count that read must
      // return: 1 byte at 299999, 1000 elsewhere.
      const std::string want = content.substr(static_cast<std::size_t>(at), 1000);
      ASSERT_EQ(n, static_cast<int>(want.size())) << at;
      EXPECT_EQ(got.substr(0, want.size()), want) << "at " << at << (deflate ? " deflated" : "");
    }
    EXPECT_EQ(dos::eof(h), 1);
    EXPECT_EQ(dos::read(h, got.data(), 1), 0);
    EXPECT_EQ(dos::seek(h, 0, dos::seek_set), 0);
    // Opens the entry a second time while h is still open; the two handles keep separate
    // positions.
    EXPECT_EQ(read_all("BIG.ANS"), content);
    dos::close(h);
  }
}

TEST_F(Mounted, ADamagedEntryReadsAsFarAsItCanThenEnds) {
  const std::string content = noise(200000);
  mount({{"GOOD.ANS", "good"}, {"BAD.ANS", content}});
  // A noise byte is one of 90 values, about 6.5 bits, so 60000 packed bytes hold roughly 73000
  // plain ones. The first 40000 checked below therefore lie well before the damage.
  spoil("BAD.ANS", 60000, 200);
  // What comes before the damage is what the pack holds; what comes after is what the
  // library makes of it, and then the file ends.
  const std::string got = read_all("BAD.ANS");
  ASSERT_GE(got.size(), 40000u);
  EXPECT_TRUE(got.compare(0, 40000, content, 0, 40000) == 0);
  EXPECT_LE(got.size(), content.size());
  const int h = dos::open_read("BAD.ANS");
  ASSERT_GE(h, 0);
  std::string block(content.size(), '\0');
  // Each read overwrites the start of block, as the content does not matter here. The loop ends on
  // 0 as well as on -1, so eof is asked separately.
  while (dos::read(h, block.data(), 4096) > 0) {
  }
  EXPECT_EQ(dos::eof(h), 1) << "the drawing loop ends there";
  EXPECT_EQ(dos::seek(h, 0, dos::seek_set), 0) << "and reading again starts again";
  unsigned char b;
  EXPECT_EQ(dos::read(h, &b, 1), 1);
  EXPECT_EQ(b, static_cast<unsigned char>(content[0]));
  dos::close(h);
  EXPECT_EQ(read_all("GOOD.ANS"), "good");
  // The entry was read to its end twice and started a third time, yet it is listed once.
  ASSERT_EQ(damaged->size(), 1u);
  EXPECT_EQ(damaged->front().rfind("BAD.ANS: ", 0), 0u) << damaged->front();
}

TEST_F(Mounted, AStoredEntryWithAWrongCrcReadsWholeAndIsSaid) {
  // Stored data needs no unpacking, so a changed byte does not stop the read; the checksum alone
  // tells of it. All ten bytes arrive, and the complaint goes to the damage list.
  mount({{"A.ANS", "0123456789"}, {"B.ANS", "fine"}}, false);
  spoil("0123456789", 0, 1);  // its first byte
  const std::string got = read_all("A.ANS");
  EXPECT_EQ(got.size(), 10u);
  EXPECT_EQ(got.substr(1), "123456789");
  EXPECT_NE(got[0], '0');
  EXPECT_EQ(read_all("B.ANS"), "fine");
  ASSERT_EQ(damaged->size(), 1u);
  EXPECT_EQ(damaged->front().rfind("A.ANS: ", 0), 0u) << damaged->front();
}

TEST_F(Mounted, WhatIsNoPackSaysWhy) {
  dir.write("not.zip", "PK but nothing else");
  dir.write("empty.zip", "");
  // One file starts with a ZIP's first two letters and has nothing more of one, one is empty, and
  // one does not exist; each must give no folder and a reason.
  for (const char* name : {"not.zip", "empty.zip", "missing.zip"}) {
    const dos::PackMount m = dos::open_pack((dir.path() / name).string());
    EXPECT_FALSE(m.folder) << name;
    EXPECT_FALSE(m.error.empty()) << name;
  }
  fs::remove(dir.path() / "not.zip");
  fs::remove(dir.path() / "empty.zip");
  // A pack holding nothing is an empty folder.
  mount({});
  // A valid ZIP with no entries does mount, unlike the file of zero bytes above.
  EXPECT_TRUE(find_all("*.*").empty());
}

TEST(PackNames, PathsInsideThePack) {
  using Parts = std::vector<std::string>;
  // Both slashes separate parts, and "." and empty parts drop out. No value means that the name is
  // absolute, has a drive, climbs above the top (ART/.. is the top, the next .. leaves it), or has
  // no part left. Control bytes pass unchanged, since escaping is left to messages.
  const std::pair<const char*, std::optional<Parts>> cases[] = {
      {"A.ANS", Parts{"A.ANS"}},
      {"ART/A.ANS", Parts{"ART", "A.ANS"}},
      {"ART\\A.ANS", Parts{"ART", "A.ANS"}},
      {"./ART//A.ANS", Parts{"ART", "A.ANS"}},
      {"ART/", Parts{"ART"}},
      {"a\x1b]0;t\x07.ans", Parts{"a\x1b]0;t\x07.ans"}},
      {"..", std::nullopt},
      {"ART/../../x", std::nullopt},
      {"/abs", std::nullopt},
      {"\\abs", std::nullopt},
      {"C:x", std::nullopt},
      {"", std::nullopt},
      {"./", std::nullopt},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(dos::pack_path(name), want) << name;
}

TEST(PackNames, EscapedForMessages) {
  // Control bytes, the backslash and bytes that are not valid UTF-8 become \x and two hex digits,
  // while a whole character such as \xc3\xa9 stays. \xc2\x9b is valid UTF-8 but encodes a control
  // character, so it is escaped; \xe2\x94 lacks its third byte, and \xc0\xaf is an overlong form
  // of the slash.
  const std::pair<std::string, std::string> cases[] = {
      {"plain.ans", "plain.ans"},           {"a\x1b]52;c;eA==\x07", "a\\x1b]52;c;eA==\\x07"},
      {"back\\slash", "back\\x5cslash"},    {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},       {"c1\xc2\x9b", "c1\\xc2\\x9b"},
      {"cp437\x82\xff", "cp437\\x82\\xff"}, {"cut\xe2\x94", "cut\\xe2\\x94"},
      {"over\xc0\xaf", "over\\xc0\\xaf"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(dos::escaped_name(name), want) << name;
}

}  // namespace
