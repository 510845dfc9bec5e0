// The renderer's cases as files: each NAME.ans under paint_cases/ is drawn from the viewer's
// start state and must leave the cells that NAME.cells beside it lists (paint_cases/README.md
// gives the format), so that a case is added without writing code.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "viewer_fixture.h"

namespace viewer_test {
namespace {

namespace fs = std::filesystem;

// The renderer owns the first 8000 bytes of page 0: 50 rows of 80 cells, in either mode.
constexpr int region_rows = 50;
constexpr int region_columns = 80;
constexpr std::size_t region_cells = region_rows * region_columns;
constexpr std::size_t digits_a_row = region_columns * 4;

const fs::path cases_dir = PAINT_CASES_DIR;

struct PaintFile {
  std::string name;  // the test's name: the folder, then the file's name without .ans
  fs::path ans;
};

void PrintTo(const PaintFile& c, std::ostream* os) {
  *os << fs::relative(c.ans, cases_dir).generic_string();
}

std::vector<PaintFile> paint_files() {
  std::vector<PaintFile> files;
  if (!fs::is_directory(cases_dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(cases_dir)) {
    if (!e.is_regular_file() || e.path().extension() != ".ans") continue;
    std::string name = fs::relative(e.path(), cases_dir).replace_extension().generic_string();
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    files.push_back({name, e.path()});
  }
  std::sort(files.begin(), files.end(),
            [](const PaintFile& a, const PaintFile& b) { return a.name < b.name; });
  return files;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One cell as the dump writes it: character, then attribute, in four hex digits.
std::string hex_cell(std::uint8_t ch, std::uint8_t attr) {
  char s[5];
  std::snprintf(s, sizeof s, "%02x%02x", ch, attr);
  return s;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The expected region, two bytes a cell, from a cell dump whose short lines and missing last
// rows stand for cells of 0000. Says in `error` what is wrong with a malformed file.
bool read_cells(const fs::path& p, std::vector<std::uint8_t>& cells, std::string& error) {
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    error = p.string() + ": cannot be read (each .ans needs its .cells)";
    return false;
  }
  cells.assign(region_cells * 2, 0);
  std::string line;
  for (int row = 0; std::getline(in, line); ++row) {
    const std::string where = p.string() + ":" + std::to_string(row + 1) + ": ";
    if (row >= region_rows) {
      error = where + "more than " + std::to_string(region_rows) + " rows";
      return false;
    }
    if (line.size() % 4 != 0 || line.size() > digits_a_row) {
      error = where + "a row is up to 80 cells of four hex digits, not " +
              std::to_string(line.size()) + " digits";
      return false;
    }
    for (std::size_t i = 0; i < line.size(); i += 2) {
      const int hi = hex_digit(line[i]), lo = hex_digit(line[i + 1]);
      if (hi < 0 || lo < 0) {
        error = where + "'" + line.substr(i, 2) + "' is not a hex byte";
        return false;
      }
      cells[row * region_columns * 2 + i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
  }
  return true;
}

// The options a case is drawn with, ansishot's: "--rows 50", "--mono".
struct DrawOptions {
  int rows = 25;
  bool mono = false;
};

bool read_options(const fs::path& p, DrawOptions& options, std::string& error) {
  if (!fs::exists(p)) return true;
  std::istringstream words(slurp(p));
  for (std::string w; words >> w;) {
    std::string rows;
    if (w == "--mono") {
      options.mono = true;
    } else if (w == "--rows" && words >> rows && (rows == "25" || rows == "50")) {
      options.rows = std::stoi(rows);
    } else {
      error =
          p.string() + ": the options are --rows 25|50 and --mono, not '" + w + " " + rows + "'";
      return false;
    }
  }
  return true;
}

// A row of the region in the dump's short form, for a message.
std::string dump_row(const std::uint8_t* row) {
  std::string s;
  for (int x = 0; x < region_columns; ++x) s += hex_cell(row[2 * x], row[2 * x + 1]);
  while (s.size() >= 4 && s.compare(s.size() - 4, 4, "0000") == 0) s.resize(s.size() - 4);
  return s;
}

class Paint : public ViewerTest, public ::testing::WithParamInterface<PaintFile> {};

TEST_P(Paint, Cells) {
  const PaintFile& c = GetParam();
  fs::path base = c.ans;
  base.replace_extension();
  std::string error;
  DrawOptions options;
  ASSERT_TRUE(read_options(base.string() + ".opts", options, error)) << error;
  std::vector<std::uint8_t> want;
  ASSERT_TRUE(read_cells(base.string() + ".cells", want, error)) << error;

  if (options.rows == 50) {
    pc::machine().video.set_mode(pc::mode_text80x50);
    viewer::botline = 49;
  }
  if (options.mono) viewer::status = viewer::opt_monoc;
  std::fill_n(page(), region_cells * 2, 0x5A);  // paint starts by zeroing its region
  paint_bytes(slurp(c.ans));

  const std::uint8_t* got = page();
  const auto differ = std::mismatch(got, got + region_cells * 2, want.data());
  if (differ.first != got + region_cells * 2) {
    const std::size_t cell = static_cast<std::size_t>(differ.first - got) / 2;
    const std::size_t row = cell / region_columns, column = cell % region_columns;
    const std::size_t row_at = row * region_columns * 2;
    ADD_FAILURE() << base.string() << ".cells: the first differing cell is column " << column
                  << " of row " << row << " (from 0; line " << row + 1 << ", digits "
                  << column * 4 + 1 << "-" << column * 4 + 4 << "): drawn "
                  << hex_cell(got[cell * 2], got[cell * 2 + 1]) << ", expected "
                  << hex_cell(want[cell * 2], want[cell * 2 + 1])
                  << "\n  drawn row:    " << dump_row(got + row_at)
                  << "\n  expected row: " << dump_row(&want[row_at]);
  }
  EXPECT_EQ(viewer::curattr, 7) << "the renderer gives back the attribute it started with";
}

INSTANTIATE_TEST_SUITE_P(F, Paint, ::testing::ValuesIn(paint_files()),
                         [](const auto& tp) { return tp.param.name; });

// A .cells or .opts whose .ans is missing (a misspelt name) would be a case that never runs.
TEST(PaintCaseFiles, EachBelongsToACase) {
  ASSERT_TRUE(fs::is_directory(cases_dir)) << cases_dir;
  int cases = 0;
  for (const auto& e : fs::recursive_directory_iterator(cases_dir)) {
    if (!e.is_regular_file()) continue;
    const fs::path ext = e.path().extension();
    if (ext == ".ans") ++cases;
    if (ext != ".cells" && ext != ".opts") continue;
    fs::path ans = e.path();
    ans.replace_extension(".ans");
    EXPECT_TRUE(fs::exists(ans)) << e.path() << " has no " << ans.filename();
  }
  EXPECT_GT(cases, 0) << "no cases in " << cases_dir;
}

}  // namespace
}  // namespace viewer_test
