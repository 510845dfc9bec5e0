// A program's command line: its options and operands, --help and --version, and the errors.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launch {

class CommandLine {
 public:
  // `program` is the name the text shows, unless the program was started under another;
  // `summary` is what --help says after the usage line.
  CommandLine(std::string program, std::string summary);

  // An option's name of one letter is a short option (-j), a longer one a long option
  // (--rows). A value is given as `--name VALUE`, `--name=VALUE`, `-j VALUE` or `-jVALUE`; an
  // option given again takes its last value. A help text may hold several lines.

  // An option that is given or not: --name.
  void flag(std::string name, std::string help, bool& given);
  // An option that does something each time it is given, in the order given (of two
  // opposites, the last one wins).
  void flag(std::string name, std::string help, std::function<void()> given);
  // An option with a value: --name VALUE.
  void value(std::string name, std::string value_name, std::string help, std::string& value);
  // The same, telling an option not given (nothing) from one given an empty value.
  void value(std::string name, std::string value_name, std::string help,
             std::optional<std::string>& value);
  // Another name for an option declared before: alias("h", "help") makes -h --help.
  void alias(const std::string& other, const std::string& name);
  // An operand that may be left out; operands are taken in the order they are declared.
  void operand(std::string name, std::string help, std::string& value);
  // Any number of operands, after those declared one at a time (declared last).
  void operands(std::string name, std::string help, std::vector<std::string>& values);

  // What --help shows. The usage lines (each after the program's name) in place of the one
  // made of the options and operands.
  void usage(std::vector<std::string> forms);
  // The options declared after this call are listed under `heading` (the ones before it,
  // --help and --version among them, under "options").
  void group(std::string heading);
  // A paragraph that --help shows after the options, under its heading ("keys", say).
  void section(std::string heading, std::string text);

  // Reads the arguments. Returns the exit status when the program is not to run: 0 after
  // --help or --version (their text on standard output), 2 after a mistake (a line on
  // standard error). Returns nothing when it is to run.
  std::optional<int> parse(int argc, char** argv);

  // A mistake in the command line found by the program itself: the line on standard error
  // ("NAME: what (try 'NAME --help')", the text shown escaped), and the status 2.
  int mistake(const std::string& what) const;

  std::string help_text() const;
  // The name messages give the program: the one it was started under, once parsed.
  const std::string& program() const { return program_; }

 private:
  struct Option {
    std::vector<std::string> names;  // as written: "--rows", "-j"
    std::string value_name, help;
    std::size_t group = 0;
    std::function<void()> given;
    std::function<void(std::string)> value;
  };
  struct Operand {
    std::string name, help;
    std::string* value = nullptr;
    std::vector<std::string>* values = nullptr;
  };
  void add(std::string name, std::string value_name, std::string help, std::function<void()> given,
           std::function<void(std::string)> value);
  Option* find(const std::string& written);

  std::string program_, summary_;
  bool help_ = false;
  bool version_ = false;
  std::vector<Option> options_;
  std::vector<std::string> groups_{"options"};
  std::vector<Operand> operands_;
  std::vector<std::string> usage_;
  std::string sections_;
};

}  // namespace launch
