/*
 * Keeps tables of options and operands that point at the caller's variables, and fills those
 * variables from argv. Declarations come first, then parse, which writes straight through the
 * stored pointers, so the variables must outlive that call. The same tables, in the order of
 * declaration, give the help text.
 */
#include "boot/command_line.h"

#include <algorithm>
#include <cstdio>

#include "boot/version.h"

namespace pc {

CommandLine::CommandLine(std::string program, std::string summary)
    : program_(std::move(program)), summary_(std::move(summary)) {
  // Both flags point at this object's own members, so a copy of the object would still set the
  // original's help_ and version_.
  flag("help", "show this help and exit", help_);
  flag("version", "show the version and exit", version_);
}

void CommandLine::flag(std::string name, std::string help, bool& given) {
  options_.push_back({"--" + std::move(name), "", std::move(help), &given, nullptr});
}

void CommandLine::value(std::string name, std::string value_name, std::string help,
                        std::string& value) {
  // An option has either `given` or `value` set and the other null; parse tells the two kinds
  // apart by testing `given`.
  options_.push_back(
      {"--" + std::move(name), std::move(value_name), std::move(help), nullptr, &value});
}

void CommandLine::operand(std::string name, std::string help, std::string& value) {
  operands_.push_back({std::move(name), std::move(help), &value});
}

void CommandLine::section(std::string heading, std::string text) {
  sections_ += "\n" + heading + ":\n" + text;
  if (!sections_.ends_with('\n')) sections_ += '\n';
}

std::string CommandLine::help_text() const {
  std::string usage = "usage: " + program_ + " [OPTION]...";
  for (const Operand& o : operands_) usage += " [" + o.name + "]";
  std::string text = usage + "\n" + summary_ + "\n";
  // The left column is as wide as the longest name in either table, which keeps the padding
  // subtraction in `line` from going below zero. With only --help and --version the width is 9, so
  // --help is followed by 9 - 6 + 2 = 5 spaces.
  std::size_t width = 0;
  auto shown = [](const Option& o) {
    return o.value_name.empty() ? o.name : o.name + " " + o.value_name;
  };
  for (const Option& o : options_) width = std::max(width, shown(o).size());
  for (const Operand& o : operands_) width = std::max(width, o.name.size());
  auto line = [&](const std::string& left, const std::string& right) {
    text += "  " + left + std::string(width - left.size() + 2, ' ') + right + "\n";
  };
  if (!operands_.empty()) text += "\n";
  for (const Operand& o : operands_) line(o.name, o.help);
  text += "\noptions:\n";
  for (const Option& o : options_) line(shown(o), o.help);
  return text + sections_;
}

int CommandLine::mistake(const std::string& what) const {
  std::fprintf(stderr, "%s: %s (try '%s --help')\n", program_.c_str(), what.c_str(),
               program_.c_str());
  return 2;
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
  // The name it was started under (an installed program may be renamed).
  if (argc > 0 && argv[0][0] != '\0') {
    const std::string started = argv[0];
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // "bin/appgen" becomes "appgen".
    program_ = started.substr(started.rfind('/') + 1);
  }
  std::size_t next_operand = 0;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_end && arg == "--") {
      options_end = true;
      continue;
    }
    // A lone "-" is too short to be an option and goes on as an operand, as does everything after
    // "--".
    if (!options_end && arg.size() > 1 && arg[0] == '-') {
      const std::size_t eq = arg.find('=');
      const std::string name = arg.substr(0, eq);
      const auto o = std::find_if(options_.begin(), options_.end(),
                                  [&](const Option& opt) { return opt.name == name; });
      if (o == options_.end()) return mistake("unknown option " + name);
      // A value is taken after the first '=', so --name=a=b stores "a=b" and --name= stores an
      // empty string. Without '=' the next argument is consumed whatever it looks like, even if it
      // begins with a dash.
      if (o->given != nullptr) {
        if (eq != std::string::npos) return mistake(name + " takes no value");
        *o->given = true;
      } else if (eq != std::string::npos) {
        *o->value = arg.substr(eq + 1);
      } else if (i + 1 < argc) {
        *o->value = argv[++i];
      } else {
        return mistake(name + " needs a value (" + o->value_name + ")");
      }
      continue;
    }
    if (next_operand == operands_.size()) return mistake("unexpected argument '" + arg + "'");
    *operands_[next_operand++].value = arg;
  }
  // Tested only after the loop, so a mistake anywhere on the line wins over --help, and --help
  // wins over --version.
  if (help_) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (version_) {
    std::printf("%s (ZULK release tools) %s\n", program_.c_str(), release_version);
    return 0;
  }
  return std::nullopt;
}

}  // namespace pc
