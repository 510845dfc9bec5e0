#include "dos/names.h"

#include <cstdint>

namespace dos {

std::string escaped_name(const std::string& name) {
  std::string out;
  auto hex = [&](unsigned char b) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 15];
  };
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  const std::size_t n = name.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x20 || b == 0x7F || b == '\\') {
      hex(b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // UTF-8 goes as it is, but for the C1 controls (U+0080 to U+009F); any other byte above
    // 7Fh is shown as its value.
    const std::size_t len = b >= 0xF0 && b <= 0xF4  ? 4
                            : b >= 0xE0             ? 3
                            : b >= 0xC2 && b < 0xE0 ? 2
                                                    : 0;
    bool valid = len != 0 && len <= 4 && i + len <= n && b <= 0xF4;
    std::uint32_t cp = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; valid && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (valid) {
      const std::uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
      valid =
          cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) && (cp < 0x80 || cp > 0x9F);
    }
    if (!valid) {
      hex(b);
      ++i;
      continue;
    }
    out.append(name, i, len);
    i += len;
  }
  return out;
}

std::optional<std::vector<std::string>> pack_path(const std::string& stored_name) {
  if (stored_name.empty() || stored_name[0] == '/' || stored_name[0] == '\\') return std::nullopt;
  if (stored_name.size() >= 2 && stored_name[1] == ':') return std::nullopt;
  std::vector<std::string> parts;
  std::string part;
  auto end_part = [&] {
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (const char c : stored_name) {
    if (c == '/' || c == '\\') {
      if (!end_part()) return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!end_part() || parts.empty()) return std::nullopt;
  return parts;
}

}  // namespace dos
