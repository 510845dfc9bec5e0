// Test fixtures for the generator: a fresh PC on the headless host, run in a folder of its own,
// with a typist that presses one key each time the program waits for one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "appgen/appgen.h"
#include "dos/program.h"
#include "host/headless.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "temp_dir.h"

namespace appgen_test {

namespace fs = std::filesystem;

// Runs in an empty temporary folder, the current directory while the test runs.
class InFolder : public ::testing::Test {
 protected:
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The names in the folder, in order.
  std::string listing() const {
    std::string names;
    std::set<std::string> sorted;
    for (const auto& e : fs::directory_iterator(dir.path()))
      sorted.insert(e.path().filename().string());
    for (const auto& n : sorted) names += n + " ";
    return names;
  }

  TempDir dir;
};

// Presses the next key of its queue each time the program waits for one, after calling
// `before_key` so that a test can look at the screen in that moment.
class Typist {
 public:
  explicit Typist(host::HeadlessHost& host) : host_(host) {
    host_.on_wait = [this] {
      if (before_key) before_key();
      if (keys_.empty()) return;
      host_.press(keys_.front());
      keys_.pop_front();
    };
  }
  void type(const std::string& text) {
    for (unsigned char c : text) keys_.push_back(pc::key::from_ascii(c));
  }
  void key(std::uint16_t k) { keys_.push_back(k); }
  void line(const std::string& text) {
    type(text);
    key(pc::key::enter);
  }
  std::size_t left() const { return keys_.size(); }

  std::function<void()> before_key;

 private:
  host::HeadlessHost& host_;
  std::deque<std::uint16_t> keys_;
};

// A cell of the visible text page, 1-based column and row.
inline std::uint8_t ch_at(int column, int row) {
  pc::Video& v = pc::machine().video;
  return v.visible_page()[((row - 1) * v.columns() + column - 1) * 2];
}
inline std::uint8_t attr_at(int column, int row) {
  pc::Video& v = pc::machine().video;
  return v.visible_page()[((row - 1) * v.columns() + column - 1) * 2 + 1];
}
// The characters of row `row`, columns `from` to `to`.
inline std::string text_at(int from, int to, int row) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(ch_at(c, row));
  return s;
}
// The hardware cursor, 1-based screen column and row.
inline std::pair<int, int> cursor() {
  pc::Video& v = pc::machine().video;
  const pc::CursorPos p = v.cursor(v.active_page());
  return {p.column + 1, p.row + 1};
}

}  // namespace appgen_test
