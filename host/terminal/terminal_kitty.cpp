/*
 * Builds kitty graphics commands as escape strings and appends them to the caller's `out`; nothing
 * is written to the terminal here. Pictures and edits put their control keys before the payload
 * and go through one routine that splits the payload, encodes each piece and frames it. Deletion
 * carries no payload and is written directly.
 */
#include "host/terminal/terminal_kitty.h"

namespace host {

namespace {

// The protocol takes at most 4096 bytes of base64 a command.
constexpr std::size_t chunk_bytes = 3072;

void append_base64(std::string_view data, std::string& out) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    // Through unsigned char, since a signed char of 80h or more would spill sign bits over its
    // neighbours.
    const auto v = static_cast<unsigned>(static_cast<unsigned char>(data[i])) << 16 |
                   static_cast<unsigned>(static_cast<unsigned char>(data[i + 1])) << 8 |
                   static_cast<unsigned char>(data[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += digits[v >> shift & 0x3F];
  }
  // One byte left gives two digits and "==", two give three and "=": "M" becomes TQ==, "Ma" TWE=.
  if (i < data.size()) {
    unsigned v = static_cast<unsigned>(static_cast<unsigned char>(data[i])) << 16;
    if (i + 1 < data.size())
      v |= static_cast<unsigned>(static_cast<unsigned char>(data[i + 1])) << 8;
    out += digits[v >> 18 & 0x3F];
    out += digits[v >> 12 & 0x3F];
    out += i + 1 < data.size() ? digits[v >> 6 & 0x3F] : '=';
    out += '=';
  }
}

// The command `keys` with `payload`, split into chunks as the protocol wants.
void append_command(std::string_view keys, std::string_view payload, std::string& out) {
  std::size_t at = 0;
  bool first = true;
  // Runs at least once, so an empty payload still yields a complete command with m=0.
  do {
    // 3072 is a multiple of 3, so only the last chunk can be padded: 7000 bytes go as 3072, 3072
    // and 856.
    const std::string_view chunk = payload.substr(at, chunk_bytes);
    at += chunk.size();
    const bool more = at < payload.size();
    out += "\x1B_G";
    if (first) {
      out += keys;
      out += ',';
    }
    out += more ? "m=1;" : "m=0;";
    append_base64(chunk, out);
    out += "\x1B\\";
    first = false;
  } while (at < payload.size());
}

}  // namespace

void append_kitty_image(std::string_view png, unsigned id, unsigned placement, int columns,
                        int rows, std::string& out) {
  append_command("a=T,f=100,q=2,C=1,i=" + std::to_string(id) + ",p=" + std::to_string(placement) +
                     ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows),
                 png, out);
}

void append_kitty_edit(std::string_view png, unsigned id, int x, int y, std::string& out) {
  append_command("a=f,r=1,f=100,q=2,i=" + std::to_string(id) + ",x=" + std::to_string(x) +
                     ",y=" + std::to_string(y),
                 png, out);
}

void append_kitty_edit_rgb(std::string_view rgb, int w, int h, unsigned id, int x, int y,
                           std::string& out) {
  // Raw pixels carry no size of their own, unlike a PNG, hence s and v; `rgb` must hold w * h * 3
  // bytes.
  append_command("a=f,r=1,f=24,q=2,i=" + std::to_string(id) + ",s=" + std::to_string(w) + ",v=" +
                     std::to_string(h) + ",x=" + std::to_string(x) + ",y=" + std::to_string(y),
                 rgb, out);
}

void append_kitty_delete(unsigned id, std::string& out) {
  out += "\x1B_Ga=d,d=I,q=2,i=" + std::to_string(id) + "\x1B\\";
}

}  // namespace host
