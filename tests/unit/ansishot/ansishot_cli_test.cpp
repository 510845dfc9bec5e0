// The ansishot command: its conventions, SAUCE on the command line, and the converter of
// folders and art packs (worker processes, safe names, failures reported by name).
#include <archive.h>
#include <archive_entry.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out, err;
};

// Inside single quotes the shell treats only the quote itself specially, so each one closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Entry {
  std::string name;
  std::string data;
  std::string link_to;  // a symbolic link when set
};

void write_zip(const fs::path& path, const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  // A fatal assertion returns from this helper only; the calling test goes on with the failure
  // recorded.
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    if (e.link_to.empty()) {
      archive_entry_set_filetype(entry, AE_IFREG);
      // The size has to be known before the header is written, as libarchive takes no more data
      // for an entry than it declares. A link carries its target in the header instead.
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
    } else {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.link_to.c_str());
    }
    archive_entry_set_perm(entry, 0644);
    archive_write_header(a, entry);
    if (!e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  // Closing writes the central directory, without which the pack is incomplete.
  archive_write_close(a);
  archive_write_free(a);
}

// A pack of one stored entry, its name's bytes as given, marked as UTF-8 or not.
void write_raw_zip(const fs::path& path, const std::string& name, const std::string& data,
                   bool utf8) {
  std::string out;
  // Zip numbers are stored low byte first, and the 32-bit form below likewise puts its low half
  // first.
  auto u16 = [&out](unsigned v) { out += {char(v & 0xFF), char(v >> 8)}; };
  auto u32 = [&](unsigned v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // This checksum and the sizes of 1 written below hold only when data is "x".
  const unsigned crc = 0x8CDC1683;  // of "x"
  // Bit 11 of the flags says that the name is UTF-8.
  const unsigned flags = utf8 ? 0x800 : 0;
  // The local header: method 0 means stored, so both sizes are equal. The comma operator runs the
  // calls from left to right, which matters because each one appends to the same string.
  u32(0x04034b50), u16(10), u16(flags), u16(0), u16(0), u16(0), u32(crc), u32(1), u32(1);
  u16(static_cast<unsigned>(name.size())), u16(0);
  out += name + data;
  const std::size_t directory = out.size();
  // The directory entry repeats the header's values. Its last number is the offset of the local
  // header, 0 because that header starts the pack.
  u32(0x02014b50), u16(20), u16(10), u16(flags), u16(0), u16(0), u16(0), u32(crc), u32(1), u32(1);
  u16(static_cast<unsigned>(name.size())), u16(0), u16(0), u16(0), u16(0), u32(0), u32(0);
  out += name;
  const std::size_t end = out.size();
  // The end record locates the directory by size and offset. With an 8-byte name, the local
  // header, name and data take 30 + 8 + 1 = 39 bytes, so the directory starts at 39 and is 46 + 8
  // = 54 bytes long.
  u32(0x06054b50), u16(0), u16(0), u16(1), u16(1), u32(static_cast<unsigned>(end - directory));
  u32(static_cast<unsigned>(directory)), u16(0);
  std::ofstream(path, std::ios::binary) << out;
}

// Decodes every pixel rather than trusting the header, so a PNG cut short gives {0, 0} just as an
// unreadable one does.
std::pair<unsigned, unsigned> png_size(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {0, 0};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {0, 0};
  return {image.width, image.height};
}

// Links are listed by their own name and not followed, even when they lead to a folder. Plain
// folders are left out, so an empty one does not show.
std::set<std::string> files_under(const fs::path& dir) {
  std::set<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_symlink() || !e.is_directory())
      found.insert(e.path().lexically_relative(dir).string());
  return found;
}

class AnsishotCli : public ::testing::Test {
 protected:
  // The command goes through the shell. Arguments are quoted, but the text in before is put in
  // front as it stands, so it can hold shell commands such as a limit that the program inherits.
  Result run(const std::vector<std::string>& args, const std::string& before = "") {
    std::string command = before + quoted(ANSISHOT_BIN);
    for (const std::string& a : args) command += " " + quoted(a);
    command += " </dev/null >" + quoted((dir_ / "stdout").string()) + " 2>" +
               quoted((dir_ / "stderr").string());
    const int status = std::system(command.c_str());
    // A shell that did not exit normally gives -1, which matches no exit status a test expects.
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir_ / "stdout"),
             slurp(dir_ / "stderr")};
    // The captures lie in the test's own folder and must go, because a test may compare that
    // folder's whole contents.
    fs::remove(dir_ / "stdout");
    fs::remove(dir_ / "stderr");
    return r;
  }
  fs::path file(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  TempDir temp;
  // Refers into temp, so it must stay declared after it: members are initialised in that order.
  const fs::path& dir_ = temp.path();
};

TEST_F(AnsishotCli, HelpVersionAndUnknownOptions) {
  const Result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: ansishot"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const Result version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("ansishot ")) << version.out;
  // An unknown option, a scale that is not accepted, an option without its value and no arguments
  // at all. Each is a usage error with status 2 and one line on stderr, as opposed to 1 for a file
  // that fails.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"art.ans", "--scale", "7"}, {"art.ans", "--png"}, {}}) {
    const Result bad = run(args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
  }
}

// The programs' shared command line: values attached (--out=DIR, -jN), and after -- a file
// whose name begins with a dash.
TEST_F(AnsishotCli, ValuesAttachedAndFilesAfterTwoDashes) {
  file("-dash.ans", "\x1b[32mB");
  const Result r = run({"-j2", "--out=" + (dir_ / "out").string(), "--", dir_ / "-dash.ans"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "out/-dash.ans.png"));
  EXPECT_EQ(run({"-j0", dir_ / "-dash.ans"}).status, 2);
  EXPECT_EQ(run({"--mono=1", dir_ / "-dash.ans"}).status, 2);
}

// A record with the iCE flag, 9-dot letter spacing and a comment line after the art.
std::string with_sauce(const std::string& art) {
  // A comment line is always 64 bytes, here 5 letters and 59 spaces, after its 5-byte mark.
  std::string comment = "COMNT" + std::string("hello") + std::string(59, ' ');
  // The record is exactly 128 bytes and comes last, since readers look for it by counting back
  // from the end of the file.
  std::string r(128, '\0');
  r.replace(0, 7, "SAUCE00");
  r.replace(7, 5, "Title");
  // Bytes 94 and 95 give the kind of art, 96 the width of 80, 104 the number of comment lines and
  // 105 the flags: 01h for iCE colours and 04h for 9-dot spacing.
  r[94] = 1;
  r[95] = 1;
  r[96] = 80;
  r[104] = 1;
  r[105] = 0x01 | 0x04;
  return art + "\x1a" + comment + r;
}

TEST_F(AnsishotCli, SauceCutsTheArtAndSetsTheCellsWithOptionsWinning) {
  const std::string art = "\x1b[5;41mX\r\n";
  const fs::path plain = file("plain.ans", art);
  const fs::path signed_art = file("signed.ans", with_sauce(art));
  const fs::path png = dir_ / "out.png";
  // Without --sauce the record is drawn as art; with it, the picture is the art alone.
  EXPECT_NE(run({signed_art, "--full", "--cells", "-"}).out,
            run({plain, "--full", "--cells", "-"}).out);
  EXPECT_EQ(run({signed_art, "--full", "--sauce", "--cells", "-"}).out,
            run({plain, "--full", "--cells", "-"}).out);
  ASSERT_EQ(run({signed_art, "--sauce", "--png", png}).status, 0);
  EXPECT_EQ(png_size(png).first, 720u);
  ASSERT_EQ(run({signed_art, "--sauce", "--font8", "--aspect", "--png", png}).status, 0);
  EXPECT_EQ(png_size(png), std::make_pair(640u, 480u));
  const Result info = run({"--info", "--json", signed_art});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("\"comments\":[\"hello\"]"), std::string::npos) << info.out;
}

TEST_F(AnsishotCli, ConvertsFoldersAndPacksIntoTheOutputFolder) {
  file("art/a.ans", "\x1b[31mA");
  file("art/B.ASC", "B");
  file("art/sub/c.nfo", "C");
  file("art/notes.txt", "not art");
  // Extensions count in either case, both for the pack and for what it holds, and .txt is passed
  // over in both places. The pack's name without its extension becomes a folder.
  write_zip(dir_ / "art/pack.ZIP", {{"x.ans", "X", ""}, {"d/y.DIZ", "Y", ""}, {"z.txt", "Z", ""}});
  // Names outside ASCII: as UTF-8 where the pack says so, as stored bytes where it does not.
  write_raw_zip(dir_ / "art/utf8.zip", "caf\xc3\xa9.ans", "x", true);
  // Byte 82h is é in code page 437, yet the output name keeps the byte and is not translated.
  write_raw_zip(dir_ / "art/cp437.zip", "caf\x82.ans", "x", false);
  // A file named directly lands at the top of the output folder, while those found in a folder
  // stay under that folder's name.
  const fs::path single = file("one.ans", "1");
  const fs::path out = dir_ / "out";
  const Result r = run({"--out", out, "-j", "3", dir_ / "art", single});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // quiet when not on a terminal
  const std::set<std::string> expected = {"art/a.ans.png",
                                          "art/B.ASC.png",
                                          "art/sub/c.nfo.png",
                                          "art/pack/x.ans.png",
                                          "art/pack/d/y.DIZ.png",
                                          "art/utf8/caf\xc3\xa9.ans.png",
                                          "art/cp437/caf\x82.ans.png",
                                          "one.ans.png"};
  EXPECT_EQ(files_under(out), expected);
  for (const std::string& f : expected) {
    EXPECT_EQ(png_size(out / f), std::make_pair(640u, 400u)) << f;
    // A second opinion from a separate program, which must be installed: if it cannot be run, the
    // status is not 0 and the test fails.
    EXPECT_EQ(std::system(("pngcheck -q " + quoted((out / f).string())).c_str()), 0) << f;
  }
}

// Whatever names a pack holds, nothing is written outside the output folder.
TEST_F(AnsishotCli, HostilePackWritesNothingOutside) {
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  // Names that climb out at the start or midway, an absolute path, backslashes, a drive letter,
  // links to a folder and to a file, and a control byte. The last entry is ordinary and must still
  // come through.
  write_zip(dir_ / "hostile.zip", {{"../evil.ans", "e", ""},
                                   {"/abs.ans", "e", ""},
                                   {"a/../../evil2.ans", "e", ""},
                                   {"..\\evil3.ans", "e", ""},
                                   {"C:\\evil4.ans", "e", ""},
                                   {"link", "", outside.string()},
                                   {"link.ans", "", "/etc/passwd"},
                                   {"ctl\x01name.ans", "c", ""},
                                   {"good.ans", "g", ""}});
  write_zip(dir_ / "trap.zip", {{"trapped.ans", "t", ""}});
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  // The entry's name is harmless here; it is the existing link that would carry
  // trap/trapped.ans.png outside.
  fs::create_directory_symlink(outside, out / "trap");  // a folder of the pack's name, elsewhere
  const Result r = run({"--out", out, dir_ / "hostile.zip", dir_ / "trap.zip"});
  EXPECT_EQ(r.status, 1);
  // (libarchive gives the names with '/' for '\\'.)
  for (const char* named :
       {"../evil.ans", "/abs.ans", "a/../../evil2.ans", "evil3.ans", "evil4.ans", "trapped.ans"})
    EXPECT_NE(r.err.find(named), std::string::npos) << named << "\n" << r.err;
  EXPECT_TRUE(fs::is_empty(outside));
  // The control byte became an underscore, neither link entry produced anything, and trap is the
  // link made above, still in place.
  EXPECT_EQ(files_under(out),
            (std::set<std::string>{"hostile/ctl_name.ans.png", "hostile/good.ans.png", "trap"}));
  // Looks at the whole test folder, to catch anything that climbed only as far as the output
  // folder's parent.
  EXPECT_EQ(files_under(dir_),
            (std::set<std::string>{"hostile.zip", "trap.zip", "out/hostile/ctl_name.ans.png",
                                   "out/hostile/good.ans.png", "out/trap"}));
}

TEST_F(AnsishotCli, AFailingFileIsNamedAndTheOthersGoOn) {
  const fs::path fifo = dir_ / "fifo.ans";
  // Opening a pipe that nobody writes to would block forever, so the kind of file has to be
  // checked before reading.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  write_zip(dir_ / "broken.zip", {{"fine.ans", "f", ""}});
  {  // cut the pack short: its entry's data goes
    // The bytes are read first because opening the stream for writing empties the file.
    const std::string bytes = slurp(dir_ / "broken.zip");
    std::ofstream(dir_ / "broken.zip", std::ios::binary) << bytes.substr(0, 40);
  }
  const fs::path good = file("good.ans", "g");
  const fs::path out = dir_ / "out";
  // The good file comes last, after three failures of different kinds.
  const Result r = run({"--out", out, fifo, dir_ / "missing.ans", dir_ / "broken.zip", good});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("fifo.ans: not a regular file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("missing.ans"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("broken.zip"), std::string::npos) << r.err;
  EXPECT_EQ(files_under(out), std::set<std::string>{"good.ans.png"});
  // A full disk (here a file-size limit of 8 KiB): that file fails by name, with nothing left
  // of it, and a small one still goes through.
  std::string big;
  for (int i = 0; i < 200; ++i)
    big += "\x1b[" + std::to_string(30 + i % 8) + "m" + std::to_string(i * 7919) + "\xb1\r\n";
  file("big.ans", big);
  const fs::path limited = dir_ / "limited";
  // Writing past the limit raises a signal that by default ends the process, yet the failure still
  // has to be reported under the file's name.
  const Result full = run({"--out", limited, "--full", dir_ / "big.ans", good}, "ulimit -f 8; ");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("big.ans"), std::string::npos) << full.err;
  EXPECT_EQ(files_under(limited), std::set<std::string>{"good.ans.png"});
  // A single file that fails leaves an existing PNG as it was.
  file("keep.png", "old");
  // The old picture survives only if the target is not opened or replaced before the input has
  // been converted.
  EXPECT_EQ(run({fifo, "--png", dir_ / "keep.png"}).status, 1);
  EXPECT_EQ(slurp(dir_ / "keep.png"), "old");
}

// A folder's files go to the workers largest first, but a PNG name two files would share is
// still the first one's by name: "A.ANS" (small) keeps "a.ans.png", "a.ans" (large) fails.
TEST_F(AnsishotCli, APngNameGoesToTheFirstFileByNameWhateverItsSize) {
  file("art/A.ANS", "small");
  std::string large;
  for (int i = 0; i < 100; ++i) large += "\x1b[3" + std::to_string(i % 8) + "mlarge line\r\n";
  file("art/a.ans", large);
  file("art/b.ans", large + large);
  const fs::path out = dir_ / "out";
  const Result r = run({"--out", out, "--full", dir_ / "art"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a.ans: its PNG name"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("A.ANS: its PNG name"), std::string::npos) << r.err;
  EXPECT_EQ(files_under(out), (std::set<std::string>{"art/A.ANS.png", "art/b.ans.png"}));
  EXPECT_EQ(png_size(out / "art" / "A.ANS.png").second, 400u);  // the small one: a screen
}

// Stopped by a signal, ansishot and its workers leave no temporary file behind: no PNG half
// written, no copy unpacked from a pack; and the run ends by that signal.
TEST_F(AnsishotCli, AStoppedRunLeavesNoTemporaryFile) {
  std::string lines;
  // Each art is 600,000 bytes long, so that the conversion is still going when the signal comes.
  for (int i = 0; i < 200000; ++i) lines += "x\r\n";
  const fs::path tall = file("tall.ans", lines);
  std::vector<Entry> entries;
  for (int i = 0; i < 40; ++i) entries.push_back({"tall" + std::to_string(i) + ".ans", lines, ""});
  write_zip(dir_ / "pack.zip", entries);
  const fs::path scratch = dir_ / "tmp";
  fs::create_directories(scratch);
  const fs::path out = dir_ / "out";
  const fs::path single = dir_ / "single";
  fs::create_directories(single);
  // Sends the command to the background, ends it after half a second and appends the status that
  // wait returns. $! is that last background process, so this text must directly follow the
  // command.
  const std::string stop =
      " & sleep 0.5; kill -TERM $!; wait $!; echo $? >>" + quoted(dir_ / "statuses") + "; ";
  // Three runs in turn: one file into a folder, one file to a named PNG, and a pack with two
  // workers, whose temporary folder is the empty scratch one. The closing pause gives workers that
  // outlive their parent time to clean up.
  const std::string command = quoted(ANSISHOT_BIN) + " --out " + quoted(out) + " --full " +
                              quoted(tall) + stop + quoted(ANSISHOT_BIN) + " " + quoted(tall) +
                              " --full --png " + quoted((single / "tall.png").string()) + stop +
                              "TMPDIR=" + quoted(scratch) + " " + quoted(ANSISHOT_BIN) +
                              " -j 2 --out " + quoted(out) + " --full " +
                              quoted(dir_ / "pack.zip") + stop + "sleep 0.5";
  std::system(("( " + command + " ) >/dev/null 2>&1").c_str());
  for (const fs::path& folder : {out, single}) {
    // A run may be stopped before it has created its output folder.
    if (!fs::exists(folder)) continue;
    // Finished pictures may stay; a leading dot marks the temporary ones.
    for (const auto& e : fs::recursive_directory_iterator(folder))
      EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
  }
  EXPECT_TRUE(fs::is_empty(scratch)) << "the copies unpacked from the pack are left";
  // The shell reports death by a signal as 128 plus its number, and SIGTERM is 15. A run that
  // finished before the signal would have written 0 instead.
  EXPECT_EQ(slurp(dir_ / "statuses"), "143\n143\n143\n");
}

// A dispatcher killed outright (no handler runs) leaves nothing either: a pack's entries are
// unpacked into memory and handed to the workers as descriptors, never put on disk, and the
// workers end with it, each removing its unfinished PNG.
TEST_F(AnsishotCli, AKilledDispatcherLeavesNothingOnDisk) {
  std::string lines;
  for (int i = 0; i < 200000; ++i) lines += "x\r\n";
  std::vector<Entry> entries;
  for (int i = 0; i < 20; ++i) entries.push_back({"tall" + std::to_string(i) + ".ans", lines, ""});
  write_zip(dir_ / "pack.zip", entries);
  const fs::path scratch = dir_ / "tmp";
  fs::create_directories(scratch);
  const fs::path out = dir_ / "out";
  const std::string command =
      "TMPDIR=" + quoted(scratch) + " " + quoted(ANSISHOT_BIN) + " -j 2 --out " + quoted(out) +
      " --full " + quoted(dir_ / "pack.zip") + " & sleep 0.7; kill -KILL $!; wait $!; sleep 0.5";
  std::system(("( " + command + " ) >/dev/null 2>&1").c_str());
  EXPECT_TRUE(fs::is_empty(scratch)) << "a copy unpacked from the pack is on disk";
  if (fs::exists(out)) {
    for (const auto& e : fs::recursive_directory_iterator(out))
      EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
  }
}

}  // namespace

namespace {

std::vector<std::uint8_t> png_pixels(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  pixels.push_back(static_cast<std::uint8_t>(image.height));  // two pictures of one size only
  return pixels;
}

// A picture taller than the screen, with a SAUCE record (iCE, 9-dot cells).
std::string tall_signed_art() {
  std::string art;
  for (int i = 0; i < 60; ++i)
    art += "\x1b[5;4" + std::to_string(i % 8) + "mrow " + std::to_string(i) + "\r\n";
  return with_sauce(art);
}

}  // namespace

// As a converter (--out, or a file alone) each file is its whole picture with its SAUCE record
// honoured, pixel for pixel what --full --sauce makes of it.
TEST_F(AnsishotCli, TheConverterDrawsWholePicturesAsTheirRecordsSay) {
  const std::string art = tall_signed_art();
  const fs::path single = file("in/tall.ans", art);
  write_zip(dir_ / "pack.zip", {{"tall.ans", art, ""}});
  ASSERT_EQ(run({single, "--full", "--sauce", "--png", dir_ / "explicit.png"}).status, 0);
  const std::vector<std::uint8_t> expected = png_pixels(dir_ / "explicit.png");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(png_size(dir_ / "explicit.png").first, 720u);   // the record's 9-dot cells
  EXPECT_GT(png_size(dir_ / "explicit.png").second, 400u);  // more than a screen

  const Result batch = run({"--out", dir_ / "out", dir_ / "pack.zip", single});
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(png_pixels(dir_ / "out/pack/tall.ans.png"), expected);
  EXPECT_EQ(png_pixels(dir_ / "out/tall.ans.png"), expected);

  const Result alone = run({single});
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alone.out, "");  // no cell dump on the terminal
  EXPECT_EQ(png_pixels(dir_ / "in/tall.ans.png"), expected);
  // The explicit options keep their meaning: --screen is the last screen, --cells - the dump.
  ASSERT_EQ(run({"--out", dir_ / "screens", "--screen", "--no-sauce", single}).status, 0);
  EXPECT_EQ(png_size(dir_ / "screens/tall.ans.png"), std::make_pair(640u, 400u));
  const Result dump = run({single, "--cells", "-"});
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 25);
}

// What a hostile or damaged pack, or a hostile output name, made of the converter, each case
// with the sound result: nothing written outside, no output that is not a regular file
// replaced, names shown escaped, damage reported with status 1.
TEST_F(AnsishotCli, RedTeamCases) {
  const fs::path art = file("art.ans", "\x1b[31mA");
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir_ / "to_fifo");
  fs::create_symlink("/dev/null", dir_ / "to_null");
  write_zip(dir_ / "...zip", {{"dots.ans", "d", ""}});
  write_zip(dir_ / "esc.zip", {{"\x1b]0;owned\x07/../\x1b[2J\xc2\x9b.ans", "e", ""}});
  write_raw_zip(dir_ / "crc.zip", "crc.ans", "y", false);  // the check sum is of "x"
  write_zip(dir_ / "huge.zip", {{"huge.ans", std::string((65u << 20) + 1, 'x'), ""}});
  file("\x1b]52;c;b3duZWQ=\x07.ans", "e");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* said;  // in standard error
  };
  const fs::path out = dir_ / "out";
  const std::vector<Case> cases = {
      {"a pack named ...zip", {"--out", out, dir_ / "...zip"}, 0, ""},
      {"--png onto a FIFO", {art, "--png", fifo}, 1, "not a regular file"},
      {"--png onto a link to a FIFO", {art, "--png", dir_ / "to_fifo"}, 1, "symbolic link"},
      {"--png onto a link to a device", {art, "--png", dir_ / "to_null"}, 1, "symbolic link"},
      {"--png onto a device", {art, "--png", "/dev/null"}, 1, "not a regular file"},
      {"--cells onto a FIFO", {art, "--cells", fifo}, 1, "not a regular file"},
      {"--cells onto a link to a FIFO", {art, "--cells", dir_ / "to_fifo"}, 1, "symbolic link"},
      {"--cells onto a link to a device", {art, "--cells", dir_ / "to_null"}, 1, "symbolic link"},
      {"--cells onto a device", {art, "--cells", "/dev/null"}, 1, "not a regular file"},
      {"--cells onto a folder", {art, "--cells", dir_}, 1, "is a folder"},
      {"control bytes in a pack's names", {"--out", out, dir_ / "esc.zip"}, 1, "\\x1b]0;owned"},
      {"a wrong check sum", {"--out", out, dir_ / "crc.zip"}, 1, "crc.ans"},
      {"an entry of more than 64 MiB", {"--out", out, dir_ / "huge.zip"}, 1, "64 MiB"},
      {"control bytes in a file's name",
       {"--out", out, dir_ / "\x1b]52;c;b3duZWQ=\x07.ans", dir_ / "missing\x1b[2J.ans"},
       1,
       "\\x1b[2J"},
      {"--info of such a name", {"--info", dir_ / "\x1b]52;c;b3duZWQ=\x07.ans"}, 0, ""},
      {"--out ''", {"--out", "", art}, 2, "--out"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << "\n" << r.err;
    for (const std::string& text : {r.out, r.err})
      EXPECT_EQ(text.find_first_of("\x1b\x07\x9b"), std::string::npos) << c.what << "\n" << text;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(dir_ / "to_fifo"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "to_null"));
  EXPECT_TRUE(fs::exists(out / "_/dots.ans.png"));  // under DIR, not beside it
  EXPECT_FALSE(fs::exists(dir_ / "dots.ans.png"));
  EXPECT_FALSE(fs::exists(out / "crc/crc.ans.png"));
  EXPECT_FALSE(fs::exists(out / "huge/huge.ans.png"));
  // --info --json is valid JSON, all ASCII here, whatever bytes the name holds.
  const Result json =
      run({"--info", "--json", dir_ / "\x1b]52;c;b3duZWQ=\x07.ans", dir_ / "cp\x82.ans"});
  file("info.json", json.out);
  EXPECT_EQ(std::system(("python3 -c 'import json,sys\nfor l in "
                         "open(sys.argv[1],encoding=\"utf-8\"): json.loads(l)' " +
                         quoted((dir_ / "info.json").string()))
                            .c_str()),
            0)
      << json.out;
  EXPECT_NE(json.out.find("\\\\x1b]52"), std::string::npos) << json.out;
}
