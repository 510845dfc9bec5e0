// libvterm as an independent terminal: the host's output goes in, its cells come out.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/terminal_caps.h"

class Vterm {
 public:
  Vterm(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    callbacks_.settermprop = &Vterm::on_prop;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vt_, &Vterm::on_output, this);
  }
  ~Vterm() { vterm_free(vt_); }
  Vterm(const Vterm&) = delete;
  Vterm& operator=(const Vterm&) = delete;

  // libvterm decodes each write on its own: a character split across two reads would show as
  // two replacement characters, so an unfinished one at the end waits for its rest.
  void feed(std::string_view bytes) {
    std::string data = carry_;
    data += bytes;
    const std::size_t keep = unfinished_utf8(data);
    const std::size_t whole = data.size() - keep;
    carry_ = data.substr(whole);
    vterm_input_write(vt_, data.data(), whole);
    vterm_screen_flush_damage(screen_);
  }

  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    return c;
  }
  char32_t glyph(int row, int column) const { return cell(row, column).chars[0]; }
  // The row's characters as UTF-8, trailing blanks cut.
  std::string text(int row, int columns) const {
    std::string out(static_cast<std::size_t>(columns) * 4, '\0');
    const std::size_t n =
        vterm_screen_get_text(screen_, out.data(), out.size(), VTermRect{row, row + 1, 0, columns});
    out.resize(n);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  VTermPos cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }
  void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

  bool cursor_visible = true;
  bool altscreen = false;
  int cursor_shape = 0;
  std::string replies;  // what the terminal answered

 private:
  // The bytes at the end of `data` that begin a UTF-8 character without finishing it.
  static std::size_t unfinished_utf8(const std::string& data) {
    for (std::size_t back = 1; back <= 3 && back <= data.size(); ++back) {
      const auto b = static_cast<unsigned char>(data[data.size() - back]);
      if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      return need > back ? back : 0;
    }
    return 0;
  }

  static int on_prop(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Vterm*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->altscreen = val->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = val->number;
    return 1;
  }
  static void on_output(const char* s, std::size_t len, void* user) {
    static_cast<Vterm*>(user)->replies.append(s, len);
  }

  VTerm* vt_;
  VTermScreen* screen_;
  std::string carry_;
  VTermScreenCallbacks callbacks_{};
};
