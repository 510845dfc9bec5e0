#include "ansishot/output_names.h"

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstring>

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
  if (entry_name.empty() || entry_name[0] == '/' || entry_name[0] == '\\') return std::nullopt;
  if (entry_name.size() >= 2 && entry_name[1] == ':') return std::nullopt;  // C:\...
  std::vector<std::string> parts;
  std::string part;
  auto end_part = [&]() -> bool {
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (part.size() > max_component) part.resize(max_component);
      parts.push_back(part);
    }
    part.clear();
    return true;
  };
  for (const char c : entry_name) {
    if (c == '/' || c == '\\') {
      if (!end_part()) return std::nullopt;
    } else {
      part += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '_' : c;
    }
  }
  if (!end_part() || parts.empty()) return std::nullopt;
  return parts;
}

int open_folders(int root_fd, const std::vector<std::string>& dirs) {
  int fd = ::fcntl(root_fd, F_DUPFD_CLOEXEC, 0);
  for (const std::string& d : dirs) {
    if (fd < 0) return -1;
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

std::string shown(const std::string& text) {
  std::string out;
  auto escape = [&out](unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 0x0F];
  };
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F)
        escape(c);
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A well-formed sequence of 2 to 4 bytes, no overlong form, no surrogate, no C1 control.
    const std::size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                            : c >= 0xE0 && c <= 0xEF ? 3
                            : c >= 0xF0 && c <= 0xF4 ? 4
                                                     : 0;
    bool ok = len != 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
    if (ok) {
      std::uint32_t u = c & (0xFF >> (len + 1));
      for (std::size_t k = 1; k < len; ++k) u = u << 6 | (p[i + k] & 0x3F);
      const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = u >= least[len] && u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF) &&
           !(u >= 0x80 && u <= 0x9F);
    }
    if (!ok) {
      escape(c);
      ++i;
      continue;
    }
    out.append(text, i, len);
    i += len;
  }
  return out;
}

}  // namespace ansishot
