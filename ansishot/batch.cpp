#include "ansishot/batch.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "ansishot/output_names.h"
#include "ansishot/png_writer.h"
#include "dos/names.h"

namespace ansishot {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A pack's entry is unpacked (into memory, one at a time) only up to this size: art files are
// kilobytes, and a pack that says or holds more is refused by name, never unpacked.
constexpr la_int64_t max_entry_bytes = la_int64_t{64} << 20;
// The entries unpacked and waiting for their workers, or being drawn, in all: past this the
// next file waits until one is done, so that a pack of huge entries holds at most about this
// much memory however many workers there are.
constexpr std::uint64_t max_unpacked_bytes = std::uint64_t{256} << 20;

// A descriptor owned: closed with its owner.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~OwnedFd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// One file to convert: where it is read, how it is called, where its PNG goes.
struct Job {
  std::string source;  // empty for a pack's entry: it is `unpacked`
  std::string name;
  std::vector<std::string> dirs;  // under the output folder
  std::string png;
  // A pack's entry, unpacked into an anonymous file in memory (memfd): it is handed to the
  // worker over the socket, so that nothing is ever on disk, and is gone with the last
  // process holding it however the run ends.
  OwnedFd unpacked;
  std::uint64_t unpacked_bytes = 0;
};

// An input as found: a file, or a pack whose entries are read when their turn comes.
struct Item {
  bool pack = false;
  std::string path, name;
  std::vector<std::string> dirs;
  std::string png;
  std::uint64_t size = 0;  // a file's bytes, for the order of its run
  bool claimed = false;    // its PNG name is its own
};

// --- the messages between the dispatcher and its workers: length-prefixed strings ---

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size != 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  while (size != 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The strings, and with them the descriptor `passed` (SCM_RIGHTS) unless it is -1.
bool send_strings(int fd, const std::vector<std::string>& strings, int passed = -1) {
  std::string message(4, '\0');
  for (const std::string& s : strings) {
    const auto n = static_cast<std::uint32_t>(s.size());
    message.append(reinterpret_cast<const char*>(&n), 4);
    message += s;
  }
  const auto total = static_cast<std::uint32_t>(message.size() - 4);
  std::memcpy(message.data(), &total, 4);
  if (passed < 0) return write_all(fd, message.data(), message.size());
  // The descriptor goes with the message's first bytes; the rest follows as usual.
  iovec data{message.data(), message.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr header{};
  header.msg_iov = &data;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  cmsghdr* rights = CMSG_FIRSTHDR(&header);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(rights), &passed, sizeof(int));
  ssize_t n;
  do n = ::sendmsg(fd, &header, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  return write_all(fd, message.data() + n, message.size() - static_cast<std::size_t>(n));
}

// The message's first four bytes, and the descriptor sent with them (kept in `passed`; none:
// it is left as it is).
bool receive_head(int fd, std::uint32_t& total, OwnedFd& passed) {
  iovec data{&total, 4};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr header{};
  header.msg_iov = &data;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  ssize_t n;
  do n = ::recvmsg(fd, &header, MSG_CMSG_CLOEXEC);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    int received;
    std::memcpy(&received, CMSG_DATA(c), sizeof(int));
    passed = OwnedFd(received);
  }
  return read_all(fd, reinterpret_cast<char*>(&total) + n, 4 - static_cast<std::size_t>(n));
}

std::optional<std::vector<std::string>> receive_strings(int fd, OwnedFd* passed = nullptr) {
  std::uint32_t total = 0;
  OwnedFd ignored;
  if (!receive_head(fd, total, passed != nullptr ? *passed : ignored)) return std::nullopt;
  std::string message(total, '\0');
  if (!read_all(fd, message.data(), total)) return std::nullopt;
  std::vector<std::string> strings;
  for (std::size_t at = 0; at + 4 <= message.size();) {
    std::uint32_t n;
    std::memcpy(&n, message.data() + at, 4);
    at += 4;
    if (n > message.size() - at) return std::nullopt;
    strings.push_back(message.substr(at, n));
    at += n;
  }
  return strings;
}

// --- a stop asked for while the dispatcher runs ---

// SIGINT, SIGTERM and SIGHUP are noted, and wake the dispatcher's poll through a pipe, so that
// it ends its workers (each removes its unfinished PNG) before it stops by that signal.
volatile std::sig_atomic_t stop_caught = 0;
int stop_wake_fd = -1;

extern "C" void note_stop(int signal_number) {
  stop_caught = signal_number;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(stop_wake_fd, &byte, 1);
}

class StopSignals {
 public:
  StopSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // a stop then ends at once
    wake_ = fds[0];
    stop_wake_fd = fds[1];
    struct sigaction note {};
    note.sa_handler = note_stop;
    sigemptyset(&note.sa_mask);
    note.sa_flags = 0;  // no restart: the poll returns
    for (const int s : stop_signals) {
      struct sigaction was {};
      ::sigaction(s, nullptr, &was);
      if (was.sa_handler != SIG_IGN) ::sigaction(s, &note, nullptr);  // ignored stays ignored
    }
  }
  ~StopSignals() {
    remove_temporary_files_on_signals();
    if (wake_ >= 0) ::close(wake_);
    if (stop_wake_fd >= 0) ::close(stop_wake_fd);
    stop_wake_fd = -1;
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The read end, for the dispatcher's poll (-1 when there is none).
  int wake_fd() const { return wake_; }
  int caught() const { return stop_caught; }
  // In a worker just forked: a signal removes its PNG being written and ends it.
  void leave_to_worker() const {
    remove_temporary_files_on_signals();
    ::close(wake_);
    ::close(stop_wake_fd);
  }
  // Stops the process by the signal caught, as if it had not been caught.
  [[noreturn]] void stop_by_it() const {
    const int s = stop_caught;
    ::signal(s, SIG_DFL);
    ::raise(s);
    ::_exit(128 + s);
  }

 private:
  static constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
  int wake_ = -1;
};

// --- a worker: its own process, so its own emulated PC ---

[[noreturn]] void worker_main(int fd, int out_fd, ConvertOptions options) {
  options.png.threads = 1;  // the workers share the cores
  OwnedFd unpacked;
  while (const auto job = receive_strings(fd, &unpacked)) {
    if (job->size() < 3) break;
    const std::vector<std::string> dirs(job->begin() + 3, job->end());
    // A pack's entry comes as the descriptor of its copy in memory.
    const std::string source = (*job)[0].empty() && unpacked.get() >= 0
                                   ? "/proc/self/fd/" + std::to_string(unpacked.get())
                                   : (*job)[0];
    std::string error;
    bool ok = false;
    const int dir_fd = open_folders(out_fd, dirs);
    if (dir_fd < 0) {
      error = (*job)[1] + ": cannot make its folder in the output folder: " + std::strerror(errno);
    } else {
      ok = convert(source, (*job)[1], options, dir_fd, (*job)[2], nullptr, error);
      ::close(dir_fd);
    }
    unpacked.reset();
    if (!send_strings(fd, {ok ? "ok" : "failed", error})) break;
  }
  std::fflush(nullptr);
  ::_exit(0);
}

struct Worker {
  pid_t pid = -1;
  int fd = -1;
  std::optional<Job> job;
};

bool start_worker(Worker& w, int out_fd, const ConvertOptions& options,
                  const std::vector<Worker>& others, const StopSignals& stop) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    // A worker ends (removing its unfinished PNG) when the dispatcher does.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == 1) ::_exit(1);
    stop.leave_to_worker();
    ::close(fds[0]);
    for (const Worker& o : others)
      if (o.fd >= 0) ::close(o.fd);
    worker_main(fds[1], out_fd, options);
  }
  ::close(fds[1]);
  w.pid = pid;
  w.fd = fds[0];
  w.job.reset();
  return true;
}

void stop_worker(Worker& w) {
  if (w.fd >= 0) ::close(w.fd);
  w.fd = -1;
  if (w.pid > 0) ::waitpid(w.pid, nullptr, 0);
  w.pid = -1;
}

// --- the progress bar, on a terminal only ---

class Progress {
 public:
  Progress() : shown_(::isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}
  void set_total(std::size_t total) { total_ = total; }
  void add_total(std::size_t n) { total_ += n; }
  void done(std::size_t n = 1) {
    done_ += n;
    draw(false);
  }
  // Messages go above the bar.
  void report(const std::string& message) {
    if (shown_ && drawn_) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "ansishot: %s\n", dos::escaped_name(message).c_str());
    drawn_ = false;
    draw(true);
  }
  void finish(std::size_t failed) {
    if (!shown_) return;
    draw(true);
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::fprintf(stderr, "\r\033[K%zu files in %.1f s, %zu failed\n", done_, seconds, failed);
  }

 private:
  void draw(bool force) {
    if (!shown_) return;
    const Clock::time_point now = Clock::now();
    if (!force && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
    const std::size_t total = std::max(total_, done_);
    constexpr int width = 30;
    const int filled = total ? static_cast<int>(width * done_ / total) : 0;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(width, '.');
    char left[32] = "";
    if (rate > 0) {
      const long s = static_cast<long>(static_cast<double>(total - done_) / rate);
      std::snprintf(left, sizeof left, ", %ld:%02ld left", s / 60, s % 60);
    }
    std::fprintf(stderr, "\r\033[K[%s] %zu/%zu files, %.1f/s%s", bar.c_str(), done_, total, rate,
                 left);
    std::fflush(stderr);
  }

  bool shown_;
  bool drawn_ = false;
  Clock::time_point start_, last_;
  std::size_t total_ = 0, done_ = 0;
};

// --- the inputs: files, folders walked, packs read entry by entry ---

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

ArchivePtr open_pack(const std::string& path, std::string& error) {
  ArchivePtr a(archive_read_new());
  archive_read_support_format_zip(a.get());
  if (archive_read_open_filename(a.get(), path.c_str(), 1 << 16) != ARCHIVE_OK) {
    error = path + ": " +
            (archive_error_string(a.get()) ? archive_error_string(a.get()) : "not a ZIP pack");
    return nullptr;
  }
  return a;
}

// An entry's name as the pack stores it (its bytes), or as UTF-8 where the pack marks it so
// and it cannot be given in the current locale's encoding; empty when neither can be read.
std::string entry_name(archive_entry* e) {
  if (const char* name = archive_entry_pathname(e)) return name;
  if (const char* name = archive_entry_pathname_utf8(e)) return name;
  return "";
}

// How many art files a pack holds (for the progress bar's total).
std::size_t count_pack(const std::string& path) {
  std::string error;
  ArchivePtr a = open_pack(path, error);
  if (!a) return 1;  // counted as the one failure it will be
  std::size_t n = 0;
  archive_entry* e;
  for (int r; (r = archive_read_next_header(a.get(), &e)) != ARCHIVE_EOF && r != ARCHIVE_FATAL;) {
    if (r >= ARCHIVE_WARN && archive_entry_filetype(e) == AE_IFREG &&
        (is_art_name(entry_name(e)) || entry_name(e).empty()))
      ++n;
  }
  return n;
}

std::string base_name(const std::string& path) {
  fs::path p = fs::absolute(path).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  const std::string name = p.filename().string();
  return name.empty() ? "root" : name;
}

class Inputs {
 public:
  Inputs(const std::vector<std::string>& paths, Progress& progress) : progress_(progress) {
    std::size_t total = 0;
    for (const std::string& path : paths) add(path, total);
    progress_.set_total(total);
  }

  // The next job, reporting on the way every entry that cannot become one; nothing at the end.
  std::optional<Job> next() {
    while (true) {
      if (pack_) {
        if (std::optional<Job> job = next_entry()) return job;
        continue;
      }
      if (items_.empty()) return std::nullopt;
      if (!items_.front().pack && !items_.front().claimed) order_run();
      if (items_.empty()) return std::nullopt;
      Item item = std::move(items_.front());
      items_.pop_front();
      if (!item.pack) return Job{item.path, item.name, item.dirs, item.png, {}, 0};
      std::string error;
      pack_ = open_pack(item.path, error);
      if (!pack_) fail(error);
      pack_item_ = std::move(item);
    }
  }

  std::size_t failed() const { return failed_; }

  // The files up to the next pack: their PNG names claimed in their order (the first by name
  // keeps a name), then the largest first, so that the workers do not wait at the end on a
  // large file given last.
  void order_run() {
    std::deque<Item>::iterator end =
        std::find_if(items_.begin(), items_.end(), [](const Item& item) { return item.pack; });
    std::vector<Item> run;
    for (auto it = items_.begin(); it != end; ++it) {
      if (!claim(it->dirs, it->png, it->name)) continue;
      it->claimed = true;
      run.push_back(std::move(*it));
    }
    items_.erase(items_.begin(), end);
    std::stable_sort(run.begin(), run.end(),
                     [](const Item& a, const Item& b) { return a.size > b.size; });
    items_.insert(items_.begin(), std::make_move_iterator(run.begin()),
                  std::make_move_iterator(run.end()));
  }

  void fail(const std::string& message) {
    ++failed_;
    progress_.report(message);
    progress_.done();
  }

 private:
  void add(const std::string& path, std::size_t& total) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      items_.push_back({false, path, path, {}, fs::path(path).filename().string() + ".png"});
      ++total;  // it fails, by name, when its turn comes
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      std::vector<fs::path> found;
      std::error_code ec;
      // A sub-folder that cannot be read is reported (and counts as a failure) and the
      // walk goes on past it.
      walk(path, found);
      std::sort(found.begin(), found.end());
      for (const fs::path& p : found) {
        std::vector<std::string> dirs{base_name(path)};
        for (const auto& part : p.lexically_relative(path).parent_path()) dirs.push_back(part);
        add_file(p.string(), dirs, total);
      }
    } else {
      add_file(path, {}, total);
    }
  }

  void walk(const fs::path& folder, std::vector<fs::path>& found) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
      ++failed_;
      progress_.report(folder.string() + ": cannot read the folder: " + ec.message());
      return;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      std::error_code kind;
      if (it->is_symlink(kind)) {
        if (!it->is_regular_file(kind)) continue;  // a link to a folder is not walked
      } else if (it->is_directory(kind)) {
        walk(it->path(), found);
        continue;
      }
      if (!it->is_regular_file(kind)) continue;
      const std::string leaf = it->path().filename().string();
      if (is_art_name(leaf) || is_zip_name(leaf)) found.push_back(it->path());
    }
    if (ec) {
      ++failed_;
      progress_.report(folder.string() + ": " + ec.message());
    }
  }

  void add_file(const std::string& path, std::vector<std::string> dirs, std::size_t& total) {
    for (std::string& d : dirs) d = clean(d);
    const std::string leaf = clean(fs::path(path).filename().string());
    if (is_zip_name(leaf)) {
      dirs.push_back(clean(stem(leaf)));  // "...zip" is no way up: its folder is "_"
      const std::size_t n = count_pack(path);
      total += n;
      items_.push_back({true, path, path, dirs, ""});
    } else {
      ++total;
      struct stat st {};
      const std::uint64_t size = ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
      items_.push_back({false, path, path, dirs, leaf + ".png", size});
    }
  }

  // A local name as a safe file name (its control bytes replaced).
  static std::string clean(const std::string& name) {
    const auto parts = safe_components(name);
    return parts && parts->size() == 1 ? parts->front() : "_";
  }

  // Each PNG name is given once: a second file that would get it fails instead.
  bool claim(const std::vector<std::string>& dirs, const std::string& png,
             const std::string& name) {
    std::string key;
    for (const std::string& d : dirs) key += d + '/';
    key += png;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (claimed_.insert(key).second) return true;
    fail(name + ": its PNG name " + key + " is taken by another file");
    return false;
  }

  std::optional<Job> next_entry() {
    archive_entry* e;
    const int r = archive_read_next_header(pack_.get(), &e);
    if (r == ARCHIVE_EOF) {
      pack_.reset();
      return std::nullopt;
    }
    if (r == ARCHIVE_FATAL) {
      const char* why = archive_error_string(pack_.get());
      fail(pack_item_.name + ": damaged pack: " + (why ? why : "unreadable"));
      pack_.reset();
      return std::nullopt;
    }
    const std::string entry = entry_name(e);
    const std::string name = pack_item_.name + ":" + entry;
    if (r != ARCHIVE_OK) {  // a warning too: the entry's header is damaged
      const char* why = archive_error_string(pack_.get());
      fail(name + ": " + (why ? why : "damaged entry"));
      return std::nullopt;
    }
    if (archive_entry_filetype(e) != AE_IFREG) return std::nullopt;
    if (entry.empty()) {
      fail(pack_item_.name + ": an entry whose name cannot be read, not written");
      return std::nullopt;
    }
    if (!is_art_name(entry)) return std::nullopt;
    const auto parts = safe_components(entry);
    if (!parts) {
      fail(name + ": a name outside the pack, not written");
      return std::nullopt;
    }
    std::vector<std::string> dirs = pack_item_.dirs;
    dirs.insert(dirs.end(), parts->begin(), parts->end() - 1);
    const std::string png = parts->back() + ".png";
    if (!claim(dirs, png, name)) return std::nullopt;
    if (archive_entry_size_is_set(e) && archive_entry_size(e) > max_entry_bytes) {
      fail(name + ": " + std::to_string(archive_entry_size(e)) + " bytes, more than the " +
           std::to_string(max_entry_bytes >> 20) + " MiB an art file may have; not unpacked");
      return std::nullopt;
    }
    OwnedFd copy(::memfd_create("ansishot-entry", MFD_CLOEXEC));
    const int fd = copy.get();
    if (fd < 0) {
      fail(name + ": cannot unpack it: " + std::strerror(errno));
      return std::nullopt;
    }
    bool ok = true;
    std::string why;
    std::uint64_t end = 0;
    const void* block;
    std::size_t size;
    la_int64_t offset;
    for (int d;
         (d = archive_read_data_block(pack_.get(), &block, &size, &offset)) != ARCHIVE_EOF;) {
      // A wrong check sum or size is libarchive's warning: the entry is damaged.
      if (d != ARCHIVE_OK) {
        ok = false;
        why = archive_error_string(pack_.get()) ? archive_error_string(pack_.get()) : "damaged";
        break;
      }
      if (stop_caught != 0) {
        ok = false;
        why = "stopped";
        break;
      }
      if (offset < 0 ||
          static_cast<std::uint64_t>(offset) + size > static_cast<std::uint64_t>(max_entry_bytes)) {
        ok = false;
        why = "more than the " + std::to_string(max_entry_bytes >> 20) +
              " MiB an art file may have; not unpacked";
        break;
      }
      end = std::max(end, static_cast<std::uint64_t>(offset) + size);
      if (::pwrite(fd, block, size, offset) != static_cast<ssize_t>(size)) {
        ok = false;
        why = std::strerror(errno);
        break;
      }
    }
    if (!ok) {
      fail(name + ": " + why);
      return std::nullopt;
    }
    return Job{"", name, dirs, png, std::move(copy), end};
  }

  std::deque<Item> items_;
  Progress& progress_;
  ArchivePtr pack_;
  Item pack_item_;
  std::set<std::string> claimed_;
  std::size_t failed_ = 0;
};

}  // namespace

int run_batch(const std::vector<std::string>& inputs, const BatchOptions& options) {
  // Packs mark their entries' names as UTF-8 or give them as bytes; in the C locale libarchive
  // cannot give the former at all, in a UTF-8 one it gives both.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
  std::error_code ec;
  fs::create_directories(options.out_dir, ec);
  const int out_fd = ::open(options.out_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (out_fd < 0) {
    std::fprintf(stderr, "ansishot: %s: %s\n", dos::escaped_name(options.out_dir).c_str(),
                 std::strerror(errno));
    return 1;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const StopSignals stop;

  Progress progress;
  Inputs found(inputs, progress);
  std::size_t failed = 0;
  std::vector<Worker> workers(static_cast<std::size_t>(std::max(1, options.jobs)));
  for (Worker& w : workers) start_worker(w, out_fd, options.convert, workers, stop);

  auto finish_job = [&](Worker& w, bool ok, const std::string& error) {
    if (!ok) {
      ++failed;
      progress.report(error);
    }
    w.job.reset();
    progress.done();
  };

  bool more = true;
  while (stop.caught() == 0) {
    // A worker that died between jobs (killed, out of memory) is replaced before it is given
    // one.
    for (Worker& w : workers) {
      if (w.job || w.pid <= 0) continue;
      if (::waitpid(w.pid, nullptr, WNOHANG) == w.pid) {
        w.pid = -1;
        stop_worker(w);
        start_worker(w, out_fd, options.convert, workers, stop);
      }
    }
    for (Worker& w : workers) {
      if (!more || w.job || w.fd < 0) continue;
      std::uint64_t in_memory = 0;
      for (const Worker& o : workers)
        if (o.job) in_memory += o.job->unpacked_bytes;
      if (in_memory >= max_unpacked_bytes) break;  // the next when one of them is done
      std::optional<Job> job = found.next();
      if (!job) {
        more = false;
        break;
      }
      std::vector<std::string> message{job->source, job->name, job->png};
      message.insert(message.end(), job->dirs.begin(), job->dirs.end());
      const int unpacked = job->unpacked.get();
      if (!send_strings(w.fd, message, unpacked)) {  // it died just now: a new one takes it
        stop_worker(w);
        if (!start_worker(w, out_fd, options.convert, workers, stop) ||
            !send_strings(w.fd, message, unpacked)) {
          w.job = std::move(job);
          finish_job(w, false, w.job->name + ": no worker took it");
          continue;
        }
      }
      w.job = std::move(job);
    }
    std::vector<pollfd> busy;
    for (const Worker& w : workers)
      if (w.job) busy.push_back({w.fd, POLLIN, 0});
    if (busy.empty()) {
      if (!more) break;
      if (std::none_of(workers.begin(), workers.end(), [](const Worker& w) { return w.fd >= 0; })) {
        while (std::optional<Job> job = found.next()) {
          ++failed;
          progress.report(job->name + ": no worker could be started");
          progress.done();
        }
        break;
      }
      continue;
    }
    if (stop.wake_fd() >= 0) busy.push_back({stop.wake_fd(), POLLIN, 0});
    if (::poll(busy.data(), busy.size(), -1) < 0 && errno != EINTR) break;
    // A stop comes first: workers ended by the same Ctrl-C did not crash.
    if (stop.caught() != 0) break;
    for (const pollfd& p : busy) {
      if (p.revents == 0 || p.fd == stop.wake_fd()) continue;
      Worker& w = *std::find_if(workers.begin(), workers.end(),
                                [&](const Worker& x) { return x.fd == p.fd; });
      if (const auto reply = receive_strings(w.fd); reply && reply->size() == 2) {
        finish_job(w, (*reply)[0] == "ok", (*reply)[1]);
      } else {  // the worker died on this file: say so, and start another
        finish_job(w, false, w.job->name + ": the renderer crashed on it");
        stop_worker(w);
        start_worker(w, out_fd, options.convert, workers, stop);
      }
    }
  }
  if (stop.caught() != 0) {
    for (Worker& w : workers)
      if (w.pid > 0) ::kill(w.pid, SIGTERM);
    for (Worker& w : workers) stop_worker(w);
    stop.stop_by_it();
  }
  for (Worker& w : workers) stop_worker(w);
  failed += found.failed();
  progress.finish(failed);
  ::close(out_fd);
  return failed == 0 ? 0 : 1;
}

}  // namespace ansishot
