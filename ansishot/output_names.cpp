/*
 * Tells art files and packs by their extensions and turns a pack's entry name into components
 * usable as file names. safe_components works on the text alone and gives nothing when
 * dos::pack_path refuses the name. open_folders works on the disk, going down one descriptor at a
 * time so that no step passes through a symbolic link.
 */
#include "ansishot/output_names.h"

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstring>

#include "dos/names.h"

namespace ansishot {

namespace {

bool has_extension(const std::string& name, const char* ext) {
  const std::size_t n = std::strlen(ext);
  return name.size() > n && ::strcasecmp(name.c_str() + name.size() - n, ext) == 0;
}

constexpr std::size_t max_component = 200;  // room for ".png" and the temporary suffix

}  // namespace

bool is_art_name(const std::string& name) {
  for (const char* ext : {".ans", ".asc", ".nfo", ".diz"})
    if (has_extension(name, ext)) return true;
  return false;
}

bool is_zip_name(const std::string& name) {
  return has_extension(name, ".zip");
}

std::string stem(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::optional<std::vector<std::string>> safe_components(const std::string& entry_name) {
  auto parts = dos::pack_path(entry_name);
  if (!parts) return std::nullopt;
  for (std::string& part : *parts) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would become
    // '_' too.
    for (char& c : part)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    if (part.size() > max_component) part.resize(max_component);
  }
  return parts;
}

int open_folders(int root_fd, const std::vector<std::string>& dirs) {
  // The copy lets the loop close each descriptor it leaves while root_fd stays open for the
  // caller; with no dirs it is the result.
  int fd = ::fcntl(root_fd, F_DUPFD_CLOEXEC, 0);
  for (const std::string& d : dirs) {
    if (fd < 0) return -1;
    // An existing name is accepted here, whatever it is; the openat below refuses it unless it is
    // a real folder.
    if (::mkdirat(fd, d.c_str(), 0755) != 0 && errno != EEXIST) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
    const int next = ::openat(fd, d.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int e = errno;
    ::close(fd);
    errno = e;
    fd = next;
  }
  return fd;
}

}  // namespace ansishot
