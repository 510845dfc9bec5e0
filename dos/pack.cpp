#include "dos/pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "dos/names.h"
#include "unique_fd_internal.h"

namespace dos {

namespace {

// The pack is read in blocks this large. libarchive inflates what one block holds at a time and
// gives nothing of it where the block holds damage: small blocks keep more of a damaged entry.
constexpr std::size_t block_bytes = 4 * 1024;

// The pack's host file, open for as long as its folder or any of its files is.
class PackFile {
 public:
  explicit PackFile(int fd) : fd_(fd) {}
  int fd() const { return fd_.get(); }
  std::int64_t size() const {
    struct stat st {};
    return ::fstat(fd_.get(), &st) == 0 ? st.st_size : 0;
  }

 private:
  UniqueFd fd_;
};

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// One reading of the pack: libarchive over the shared host file, each reading at its own
// offset (pread), so that several may be open at once.
class Reading {
 public:
  explicit Reading(std::shared_ptr<const PackFile> pack)
      : pack_(std::move(pack)), size_(pack_->size()), block_(block_bytes) {
    a_.reset(archive_read_new());
    if (!a_) return;
    archive_read_support_format_zip(a_.get());
    archive_read_set_read_callback(a_.get(), read_cb);
    archive_read_set_skip_callback(a_.get(), skip_cb);
    archive_read_set_seek_callback(a_.get(), seek_cb);
    archive_read_set_callback_data(a_.get(), this);
    opened_ = archive_read_open1(a_.get()) == ARCHIVE_OK;
  }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

  bool ok() const { return opened_; }
  archive* get() const { return a_.get(); }
  std::string error() const {
    const char* why = a_ ? archive_error_string(a_.get()) : nullptr;
    return why != nullptr ? why : "not a ZIP pack";
  }

 private:
  static la_ssize_t read_cb(archive* a, void* data, const void** buffer) {
    auto* r = static_cast<Reading*>(data);
    ssize_t got;
    do {
      got = ::pread(r->pack_->fd(), r->block_.data(), r->block_.size(), r->offset_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      archive_set_error(a, errno, "%s", std::strerror(errno));
      return -1;
    }
    r->offset_ += got;
    *buffer = r->block_.data();
    return got;
  }
  static la_int64_t skip_cb(archive*, void* data, la_int64_t request) {
    auto* r = static_cast<Reading*>(data);
    const la_int64_t n = std::max<la_int64_t>(0, std::min(request, r->size_ - r->offset_));
    r->offset_ += n;
    return n;
  }
  static la_int64_t seek_cb(archive*, void* data, la_int64_t offset, int whence) {
    auto* r = static_cast<Reading*>(data);
    la_int64_t to = offset;
    if (whence == SEEK_CUR) to += r->offset_;
    if (whence == SEEK_END) to += r->size_;
    if (to < 0) return ARCHIVE_FATAL;
    r->offset_ = to;
    return to;
  }

  std::shared_ptr<const PackFile> pack_;
  std::int64_t size_;
  std::int64_t offset_ = 0;
  std::vector<std::uint8_t> block_;
  ArchivePtr a_;
  bool opened_ = false;
};

// An entry's name as the pack stores it (its bytes), or as UTF-8 where the pack marks it so
// and it cannot be given in the current locale's encoding; empty when neither can be read.
std::string stored_name(archive_entry* e) {
  if (const char* name = archive_entry_pathname(e)) return name;
  if (const char* name = archive_entry_pathname_utf8(e)) return name;
  return "";
}

std::uint8_t fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<std::uint8_t>(u - 'a' + 'A') : u;
}

bool same_any_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// A file of the pack: which entry it is, as the directory gave it.
struct Member {
  std::size_t index = 0;   // its place among the pack's entries
  std::string stored;      // its name as stored, to find it again
  std::int64_t size = -1;  // as the directory says, -1 when it does not
};

using DamageLog = std::shared_ptr<std::vector<std::string>>;

// A file of the pack opened for reading: a reading of the pack moved on to its entry, then
// the entry's data as libarchive decompresses it. A damaged entry gives what can be read of
// it, then its end.
class PackMember : public RedirectedFile {
 public:
  PackMember(std::shared_ptr<const PackFile> pack, Member member, DamageLog damaged)
      : pack_(std::move(pack)), member_(std::move(member)), damaged_(std::move(damaged)) {}

  // Moves a new reading to the entry; false when it is not found there.
  bool start() {
    reading_ = std::make_unique<Reading>(pack_);
    taken_ = 0;
    block_ = nullptr;
    block_left_ = 0;
    finished_ = false;
    if (!reading_->ok()) return false;
    archive_entry* e = nullptr;
    for (std::size_t i = 0; i <= member_.index; ++i) {
      const int r = archive_read_next_header(reading_->get(), &e);
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return false;
    }
    return stored_name(e) == member_.stored;
  }

  // Block by block, as libarchive decompresses them, so that what comes before damage is
  // given (archive_read_data drops what it copied of a request that then fails).
  long read(std::uint8_t* buffer, std::size_t n) override {
    if (!reading_ || !reading_->ok()) return -1;
    std::size_t done = 0;
    while (done < n) {
      // A file reads no further than its length (a damaged entry may decompress to more);
      // where the directory gives none, no further than DOS can address.
      const std::int64_t limit = member_.size >= 0 ? member_.size : max_pack_file;
      if (taken_ >= limit) {
        if (done > 0) break;
        if (member_.size < 0) {
          reading_.reset();
          return -1;
        }
        finish();
        return 0;
      }
      if (block_left_ == 0) {
        if (done > 0) break;
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(reading_->get(), &block, &size, &offset);
        if (r == ARCHIVE_EOF) return 0;
        if (r != ARCHIVE_OK) {
          note_damage(reading_->error());
          if (r != ARCHIVE_WARN) {
            reading_.reset();
            return -1;
          }
        }
        block_ = static_cast<const std::uint8_t*>(block);
        block_left_ = size;
        if (size == 0) continue;
      }
      const std::size_t take =
          std::min({n - done, block_left_, static_cast<std::size_t>(limit - taken_)});
      std::memcpy(buffer + done, block_, take);
      block_ += take;
      block_left_ -= take;
      done += take;
      taken_ += static_cast<std::int64_t>(take);
    }
    return static_cast<long>(done);
  }

  bool rewind() override { return start(); }

  std::int64_t size() override {
    if (member_.size >= 0) return member_.size;
    // The directory did not say: one pass over a reading of its own counts the bytes.
    PackMember counter(pack_, member_, nullptr);
    if (!counter.start()) return member_.size = -1;
    std::vector<std::uint8_t> block(block_bytes);
    std::int64_t total = 0;
    long got;
    while ((got = counter.read(block.data(), block.size())) > 0) total += got;
    return member_.size = total >= max_pack_file ? -1 : total;
  }

 private:
  std::shared_ptr<const PackFile> pack_;
  Member member_;
  // At the file's length: libarchive taken to the entry's end, where it checks the entry's
  // CRC and size, so that damage there is said too. Once a reading.
  void finish() {
    if (finished_) return;
    finished_ = true;
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(reading_->get(), &block, &size, &offset);
    if (r == ARCHIVE_OK && size > 0)
      note_damage("holds more than the pack's directory says");
    else if (r != ARCHIVE_OK && r != ARCHIVE_EOF)
      note_damage(reading_->error());
  }

  // What was wrong with this entry, once, in the folder's log.
  void note_damage(const std::string& why) {
    if (!damaged_) return;
    const std::string line = escaped_name(member_.stored) + ": " + why;
    if (damaged_->size() < max_pack_lines &&
        std::find(damaged_->begin(), damaged_->end(), line) == damaged_->end())
      damaged_->push_back(line);
  }

  DamageLog damaged_;
  std::unique_ptr<Reading> reading_;
  const std::uint8_t* block_ = nullptr;  // the rest of libarchive's last block
  std::size_t block_left_ = 0;
  std::int64_t taken_ = 0;
  bool finished_ = false;
};

class PackFolder : public Redirector {
 public:
  PackFolder(std::shared_ptr<const PackFile> pack, std::map<std::string, Member> files,
             std::vector<Entry> entries, DamageLog damaged)
      : pack_(std::move(pack)),
        files_(std::move(files)),
        entries_(std::move(entries)),
        damaged_(std::move(damaged)) {}

  const std::vector<Entry>& entries() const override { return entries_; }

  std::unique_ptr<RedirectedFile> open(const std::string& name) override {
    auto at = files_.find(name);
    if (at == files_.end()) {
      // Letter case ignored, where one file alone matches.
      int matches = 0;
      for (auto it = files_.begin(); it != files_.end(); ++it)
        if (same_any_case(it->first, name) && ++matches == 1) at = it;
      if (matches != 1) return nullptr;
    }
    auto file = std::make_unique<PackMember>(pack_, at->second, damaged_);
    if (!file->start()) return nullptr;
    return file;
  }

 private:
  std::shared_ptr<const PackFile> pack_;
  std::map<std::string, Member> files_;  // by path inside the folder, parts joined with '/'
  std::vector<Entry> entries_;
  DamageLog damaged_;
};

std::string join(const std::vector<std::string>& parts, std::size_t from) {
  std::string path;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (i > from) path += '/';
    path += parts[i];
  }
  return path;
}

}  // namespace

PackMount open_pack(const std::string& path) {
  PackMount mount;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    mount.error = std::strerror(errno);
    return mount;
  }
  auto pack = std::make_shared<const PackFile>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    mount.error = S_ISDIR(st.st_mode) ? "a folder, not a pack" : "not an ordinary file";
    return mount;
  }
  Reading reading(pack);
  if (!reading.ok()) {
    mount.error = reading.error();
    return mount;
  }

  struct Found {
    std::vector<std::string> parts;
    Member member;
  };
  std::vector<Found> found;
  // A line each for the first entries left out, then how many more; a name as long as a
  // line at most.
  std::size_t unsaid = 0;
  auto skip = [&](const std::string& name, const std::string& why) {
    if (mount.skipped.size() >= max_pack_lines) {
      ++unsaid;
      return;
    }
    const bool long_name = name.size() > 64;
    mount.skipped.push_back(escaped_name(long_name ? name.substr(0, 64) : name) +
                            (long_name ? "...: " : ": ") + why);
  };
  archive_entry* e = nullptr;
  for (std::size_t index = 0;; ++index) {
    if (index == max_pack_entries) {
      mount.skipped.push_back("the rest of the pack: more than " +
                              std::to_string(max_pack_entries) + " entries");
      break;
    }
    const int r = archive_read_next_header(reading.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      if (index == 0) {
        mount.error = reading.error();
        return mount;
      }
      mount.skipped.push_back("the rest of the pack: " + reading.error());
      break;
    }
    const std::string name = stored_name(e);
    const auto type = archive_entry_filetype(e);
    if (type == AE_IFDIR) continue;
    if (type != AE_IFREG) {
      skip(name, "not a file");
      continue;
    }
    if (name.size() > max_pack_name) {
      skip(name, "its name is too long");
      continue;
    }
    auto parts = pack_path(name);
    if (!parts) {
      skip(name, "its name leaves the pack");
      continue;
    }
    const std::int64_t size = archive_entry_size_is_set(e) ? archive_entry_size(e) : -1;
    if (size > max_pack_file) {
      skip(name, "larger than a DOS file can be (2 GiB)");
      continue;
    }
    if (found.size() == max_pack_files) {
      mount.skipped.push_back("the rest of the pack: more than " + std::to_string(max_pack_files) +
                              " files");
      break;
    }
    found.push_back({std::move(*parts), Member{index, name, size}});
  }

  // A pack whose files all lie in one folder (letter case ignored) is that folder.
  for (;;) {
    if (found.empty()) break;
    bool one_folder = true;
    for (const Found& f : found)
      one_folder =
          one_folder && f.parts.size() >= 2 && same_any_case(f.parts[0], found[0].parts[0]);
    if (!one_folder) break;
    for (Found& f : found) f.parts.erase(f.parts.begin());
  }

  std::map<std::string, Member> files;
  std::map<std::string, Redirector::Entry> root;
  for (Found& f : found) {
    const std::string inside = join(f.parts, 0);
    if (files.count(inside) != 0) {
      skip(f.member.stored, "a second entry of that name");
      continue;
    }
    const bool in_folder = f.parts.size() > 1;
    Redirector::Entry entry{
        f.parts[0], in_folder,
        in_folder || f.member.size < 0 ? 0u : static_cast<std::uint32_t>(f.member.size)};
    auto [at, added] = root.emplace(f.parts[0], entry);
    if (!added && !in_folder && at->second.directory) at->second = entry;
    files.emplace(inside, std::move(f.member));
  }
  if (unsaid > 0) mount.skipped.push_back("and " + std::to_string(unsaid) + " more entries");
  std::vector<Redirector::Entry> entries;
  entries.reserve(root.size());
  for (auto& [name, entry] : root) entries.push_back(std::move(entry));
  auto damaged = std::make_shared<std::vector<std::string>>();
  mount.damaged = damaged;
  mount.folder = std::make_unique<PackFolder>(std::move(pack), std::move(files), std::move(entries),
                                              std::move(damaged));
  return mount;
}

}  // namespace dos
