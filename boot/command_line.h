// A program's command line: its options and operands, --help and --version, and the errors.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pc {

class CommandLine {
 public:
  // `program` is the name the text shows, unless the program was started under another;
  // `summary` is what --help says after the usage line.
  CommandLine(std::string program, std::string summary);

  // An option that is given or not: --name.
  void flag(std::string name, std::string help, bool& given);
  // An option with a value: --name VALUE.
  void value(std::string name, std::string value_name, std::string help, std::string& value);
  // An operand that may be left out; operands are taken in the order they are declared.
  void operand(std::string name, std::string help, std::string& value);
  // A paragraph that --help shows after the options, under its heading ("keys", say).
  void section(std::string heading, std::string text);

  // Reads the arguments. Returns the exit status when the program is not to run: 0 after
  // --help or --version (their text on standard output), 2 after a mistake (a line on
  // standard error). Returns nothing when it is to run.
  std::optional<int> parse(int argc, char** argv);

  std::string help_text() const;
  // The name messages give the program: the one it was started under, once parsed.
  const std::string& program() const { return program_; }

 private:
  struct Option {
    std::string name, value_name, help;
    bool* given = nullptr;
    std::string* value = nullptr;
  };
  struct Operand {
    std::string name, help;
    std::string* value;
  };
  int mistake(const std::string& what) const;

  std::string program_, summary_;
  bool help_ = false;
  bool version_ = false;
  std::vector<Option> options_;
  std::vector<Operand> operands_;
  std::string sections_;
};

}  // namespace pc
