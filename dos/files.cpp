#include "dos/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "unique_fd_internal.h"

namespace dos {

namespace {

constexpr std::size_t buffer_bytes = 64 * 1024;

struct OpenFile {
  explicit OpenFile(int host_fd, bool text)
      : fd(host_fd), text_stream(text), buffer(buffer_bytes) {}

  UniqueFd fd;
  // A file of a mounted folder, read in its place (fd is then -1).
  std::unique_ptr<RedirectedFile> remote;
  std::int64_t remote_at = 0;  // bytes taken from the remote stream so far
  bool remote_ended = false;   // the stream gave its end, or failed
  bool text_stream;
  std::vector<std::uint8_t> buffer;
  std::size_t len = 0;         // bytes in the buffer (read) or waiting to be written (text)
  std::int64_t buffer_at = 0;  // file offset of buffer[0], for reading
  bool failed = false;
};

std::vector<std::unique_ptr<OpenFile>> handles;
std::unique_ptr<Redirector> mounted_folder;

// The file's size as it is now, or -1. A handle with no host file (what was opened is no
// ordinary file) reads as an empty file.
std::int64_t current_size(const OpenFile& f) {
  if (f.remote) return f.remote->size();
  if (f.fd.get() < 0) return 0;
  struct stat st {};
  if (::fstat(f.fd.get(), &st) != 0) return -1;
  return st.st_size;
}

OpenFile* lookup(int handle) {
  const int i = handle - first_file_handle;
  if (i < 0 || static_cast<std::size_t>(i) >= handles.size()) return nullptr;
  return handles[static_cast<std::size_t>(i)].get();
}

detail::ReadWindow& window(int handle) {
  return detail::read_windows[handle - first_file_handle];
}

// Where reading stands within the buffer.
std::size_t read_pos(int handle, const OpenFile& f) {
  return static_cast<std::size_t>(window(handle).next - f.buffer.data());
}

void set_read_pos(int handle, const OpenFile& f, std::size_t pos) {
  window(handle) = {f.buffer.data() + pos, f.buffer.data() + f.len};
}

int add_handle(int fd, bool text, std::unique_ptr<RedirectedFile> remote = nullptr) {
  std::size_t i = 0;
  while (i < handles.size() && handles[i]) ++i;
  if (i >= static_cast<std::size_t>(max_open_files)) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  if (i == handles.size()) handles.emplace_back();
  handles[i] = std::make_unique<OpenFile>(fd, text);
  handles[i]->remote = std::move(remote);
  const std::uint8_t* start = handles[i]->buffer.data();
  detail::read_windows[i] = {start, start};
  return static_cast<int>(i) + first_file_handle;
}

bool write_all(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool flush(OpenFile& f) {
  if (!f.text_stream || f.len == 0) return !f.failed;
  if (!f.failed && !write_all(f.fd.get(), f.buffer.data(), f.len)) f.failed = true;
  f.len = 0;
  return !f.failed;
}

// DOS's read-only attribute is the file having no write permission at all: it holds even for
// root, who may write any file on the host.
bool read_only(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::uint8_t fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<std::uint8_t>(u - 'a' + 'A') : u;
}

bool match_from(const char* p, const char* n) {
  for (;; ++p, ++n) {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == '\0') return true;
      for (; *n != '\0'; ++n)
        if (match_from(p, n)) return true;
      return match_from(p, n);
    }
    if (*p == '\0') return *n == '\0';
    // "x.*" also names x with no extension, as DOS has it.
    if (*n == '\0') return p[0] == '.' && p[1] == '*' && p[2] == '\0';
    if (*p != '?' && fold(*p) != fold(*n)) return false;
  }
}

bool same_name_any_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  return *a == *b;
}

// The entry of `folder` that `name` stands for: `name` itself when the folder holds it, else the
// one entry that differs from it only in letter case; with none or several, `name` as written.
std::string entry_name(const std::string& folder, const std::string& name) {
  struct stat st {};
  const std::string as_written = folder.empty() ? name : folder + name;
  if (name.empty() || name == "." || name == ".." || ::lstat(as_written.c_str(), &st) == 0)
    return name;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return name;
  std::string found;
  int matches = 0;
  while (const dirent* e = ::readdir(dir))
    if (same_name_any_case(e->d_name, name.c_str()) && ++matches == 1) found = e->d_name;
  ::closedir(dir);
  return matches == 1 ? found : name;
}

// The host path that a DOS path stands for. DOS ignored letter case, so each part of the path
// that the host does not hold as written stands for the one entry that matches it in any case.
std::string host_name(const char* path) {
  std::string resolved;
  const char* part = path;
  for (;;) {
    const char* slash = std::strchr(part, '/');
    const std::string name = slash == nullptr ? part : std::string(part, slash);
    resolved += entry_name(resolved, name);
    if (slash == nullptr) return resolved;
    resolved += '/';
    part = slash + 1;
  }
}

// The entry of the mounted folder that `name` stands for: the one so named, else the one
// entry that differs from it only in letter case; nullptr with none or several.
const Redirector::Entry* mounted_entry(const char* name) {
  const std::vector<Redirector::Entry>& entries = mounted_folder->entries();
  const auto at = std::lower_bound(
      entries.begin(), entries.end(), name,
      [](const Redirector::Entry& e, const char* n) { return std::strcmp(e.name.c_str(), n) < 0; });
  if (at != entries.end() && at->name == name) return &*at;
  const Redirector::Entry* found = nullptr;
  for (const Redirector::Entry& e : entries) {
    if (!same_name_any_case(e.name.c_str(), name)) continue;
    if (found != nullptr) return nullptr;
    found = &e;
  }
  return found;
}

// The mounted folder's path for a DOS path: each part as mounted_entry finds it in the root;
// below the root the parts go as written (the folder itself matches them).
std::string mounted_path(const char* path) {
  const char* slash = std::strchr(path, '/');
  const std::string first = slash == nullptr ? path : std::string(path, slash);
  const Redirector::Entry* e = mounted_entry(first.c_str());
  const std::string root = e != nullptr ? e->name : first;
  return slash == nullptr ? root : root + slash;
}

// Takes the next bytes of a remote file into its buffer, from the stream's position on.
void fill_remote(OpenFile& f) {
  f.len = 0;
  if (f.remote_ended) return;
  const long got = f.remote->read(f.buffer.data(), f.buffer.size());
  if (got <= 0) {
    f.remote_ended = true;
    return;
  }
  f.len = static_cast<std::size_t>(got);
  f.remote_at += got;
}

// Moves a remote file's stream to `target`: on from where it is, or from the start again when
// `target` lies behind it. The buffer is left empty at `target` (or at the end, if sooner).
bool seek_remote(OpenFile& f, std::int64_t target) {
  if (target < f.remote_at) {
    if (!f.remote->rewind()) return false;
    f.remote_at = 0;
    f.remote_ended = false;
  }
  while (f.remote_at < target && !f.remote_ended) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(target - f.remote_at, static_cast<std::int64_t>(f.buffer.size())));
    const long got = f.remote->read(f.buffer.data(), want);
    if (got <= 0)
      f.remote_ended = true;
    else
      f.remote_at += got;
  }
  f.buffer_at = target;
  f.len = 0;
  return true;
}

}  // namespace

void mount(std::unique_ptr<Redirector> folder) {
  close_all();
  mounted_folder = std::move(folder);
}

bool mounted() {
  return mounted_folder != nullptr;
}

bool wildcard_match(const char* pattern, const char* name) {
  return match_from(pattern, name);
}

int findfirst(const char* pattern, FindData& fd, std::uint8_t search_attrib) {
  fd.matches.clear();
  fd.next = 0;
  if (mounted_folder) {
    for (const Redirector::Entry& e : mounted_folder->entries()) {
      if (e.name[0] == '.' && (search_attrib & attr_hidden) == 0) continue;
      if (e.directory && (search_attrib & attr_directory) == 0) continue;
      if (wildcard_match(pattern, e.name.c_str())) fd.matches.push_back(e.name);
    }
    return findnext(fd);
  }
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return -1;
  while (const dirent* e = ::readdir(dir)) {
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (name[0] == '.' && (search_attrib & attr_hidden) == 0) continue;
    if (!wildcard_match(pattern, name)) continue;
    struct stat st {};
    if (::stat(name, &st) != 0) continue;
    const bool wanted =
        S_ISREG(st.st_mode) || (S_ISDIR(st.st_mode) && (search_attrib & attr_directory) != 0);
    if (wanted) fd.matches.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(fd.matches.begin(), fd.matches.end());
  return findnext(fd);
}

int findnext(FindData& fd) {
  if (fd.next >= fd.matches.size()) return -1;
  fd.name = fd.matches[fd.next++];
  fd.attrib = 0;
  fd.size = 0;
  if (mounted_folder) {
    // Every file of a mounted folder is read-only.
    fd.attrib = attr_readonly;
    if (fd.name[0] == '.') fd.attrib |= attr_hidden;
    if (const Redirector::Entry* e = mounted_entry(fd.name.c_str())) {
      if (e->directory) fd.attrib |= attr_directory;
      fd.size = e->size;
    }
    return 0;
  }
  struct stat st {};
  if (::stat(fd.name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) fd.attrib |= attr_directory;
    if (fd.name[0] == '.') fd.attrib |= attr_hidden;
    if (read_only(st)) fd.attrib |= attr_readonly;
    fd.size = static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  }
  return 0;
}

bool exists(const char* path) {
  if (mounted_folder) {
    if (path[0] == '\0') return false;
    if (std::strchr(path, '/') == nullptr) return mounted_entry(path) != nullptr;
    return mounted_folder->open(mounted_path(path)) != nullptr;
  }
  struct stat st {};
  return path[0] != '\0' && ::stat(host_name(path).c_str(), &st) == 0;
}

bool remove(const char* path) {
  if (mounted_folder) return false;
  const std::string name = host_name(path);
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(name.c_str()) == 0;
}

int create_text(const char* path) {
  if (mounted_folder) return -1;
  const std::string name = host_name(path);
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && read_only(st)) return -1;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  return add_handle(fd, true);
}

bool write_text(int handle, const void* data, std::size_t n) {
  OpenFile* f = lookup(handle);
  if (f == nullptr || !f->text_stream) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    if (f->len + 2 > f->buffer.size()) flush(*f);
    if (p[i] == '\n') f->buffer[f->len++] = '\r';
    f->buffer[f->len++] = p[i];
  }
  return !f->failed;
}

bool write_text(int handle, const char* s) {
  return write_text(handle, s, std::strlen(s));
}

int open_read(const char* path) {
  if (mounted_folder) {
    if (path[0] == '\0') return -1;
    std::unique_ptr<RedirectedFile> file = mounted_folder->open(mounted_path(path));
    return file ? add_handle(-1, false, std::move(file)) : -1;
  }
  // Opened without waiting, so that a FIFO or a device put in a file's place cannot block the
  // open; only an ordinary file is read, anything else reads as an empty file.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return add_handle(-1, false);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return add_handle(fd, false);
}

std::int32_t seek(int handle, std::int32_t offset, int whence) {
  OpenFile* f = lookup(handle);
  if (f == nullptr) return -1;
  if (f->text_stream) flush(*f);
  std::int64_t target = offset;
  if (whence == seek_cur) {
    target += f->text_stream ? ::lseek(f->fd.get(), 0, SEEK_CUR)
                             : f->buffer_at + static_cast<std::int64_t>(read_pos(handle, *f));
  } else if (whence == seek_end) {
    const std::int64_t size = current_size(*f);
    if (size < 0) return -1;
    target += size;
  } else if (whence != seek_set) {
    return -1;
  }
  if (target < 0 || target > 0x7FFFFFFF) return -1;
  if (!f->text_stream && target >= f->buffer_at &&
      target <= f->buffer_at + static_cast<std::int64_t>(f->len)) {
    set_read_pos(handle, *f, static_cast<std::size_t>(target - f->buffer_at));
    return static_cast<std::int32_t>(target);
  }
  if (f->remote) {
    if (!seek_remote(*f, target)) return -1;
    set_read_pos(handle, *f, 0);
    return static_cast<std::int32_t>(target);
  }
  if (f->fd.get() >= 0 && ::lseek(f->fd.get(), target, SEEK_SET) < 0) return -1;
  f->buffer_at = target;
  f->len = 0;
  if (!f->text_stream) set_read_pos(handle, *f, 0);
  return static_cast<std::int32_t>(target);
}

std::int32_t filelength(int handle) {
  OpenFile* f = lookup(handle);
  if (f == nullptr) return -1;
  if (f->text_stream) flush(*f);
  const std::int64_t size = current_size(*f);
  if (size < 0 || size > 0x7FFFFFFF) return -1;
  return static_cast<std::int32_t>(size);
}

int eof(int handle) {
  OpenFile* f = lookup(handle);
  if (f == nullptr) return -1;
  if (f->text_stream) flush(*f);
  // A remote file whose stream has ended (or failed) ends where its bytes did.
  if (f->remote && f->remote_ended && read_pos(handle, *f) == f->len) return 1;
  const std::int64_t size = current_size(*f);
  if (size < 0) return -1;
  const std::int64_t at = f->text_stream
                              ? ::lseek(f->fd.get(), 0, SEEK_CUR)
                              : f->buffer_at + static_cast<std::int64_t>(read_pos(handle, *f));
  return at >= size ? 1 : 0;
}

namespace detail {

int read_slow(int handle, void* buffer, unsigned n) {
  OpenFile* f = lookup(handle);
  if (f == nullptr || f->text_stream) return -1;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t pos = read_pos(handle, *f);
  unsigned done = 0;
  while (done < n) {
    if (pos == f->len) {
      f->buffer_at += static_cast<std::int64_t>(f->len);
      pos = f->len = 0;
      if (f->remote) {
        fill_remote(*f);
        if (f->len == 0) break;
        continue;
      }
      if (f->fd.get() < 0) break;
      ssize_t got;
      do {
        got = ::read(f->fd.get(), f->buffer.data(), f->buffer.size());
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        set_read_pos(handle, *f, 0);
        return done > 0 ? static_cast<int>(done) : -1;
      }
      if (got == 0) break;
      f->len = static_cast<std::size_t>(got);
    }
    const std::size_t take = std::min<std::size_t>(n - done, f->len - pos);
    std::memcpy(out + done, f->buffer.data() + pos, take);
    pos += take;
    done += static_cast<unsigned>(take);
  }
  set_read_pos(handle, *f, pos);
  return static_cast<int>(done);
}

}  // namespace detail

bool close(int handle) {
  OpenFile* f = lookup(handle);
  if (f == nullptr) return false;
  bool ok = flush(*f);
  ok = f->fd.reset() && ok;
  handles[static_cast<std::size_t>(handle - first_file_handle)].reset();
  window(handle) = {};
  return ok;
}

void close_all() {
  for (std::size_t i = 0; i < handles.size(); ++i)
    if (handles[i]) close(static_cast<int>(i) + first_file_handle);
  handles.clear();
}

}  // namespace dos
