/*
 * Collects a program's options and operands together with the places their values go, then reads
 * argv against them in one pass. The help text is made from the same lists, so it shows what parse
 * accepts. Everything must be registered before parse is called, and the variables handed over by
 * reference must live until it returns. Parse gives an exit status when the program should stop,
 * and nothing when it should go on.
 */
#include "launch/command_line.h"

#include "dos/names.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "launch/version.h"

namespace launch {

CommandLine::CommandLine(std::string program, std::string summary)
    : program_(std::move(program)), summary_(std::move(summary)) {
  flag("help", "show this help and exit", help_);
  flag("version", "show the version and exit", version_);
}

// Just one of `given` and `value` is set: parse tells a flag from an option with a value by
// whether `given` is there. The name comes without dashes, "j" being written "-j" and "jobs"
// "--jobs".
void CommandLine::add(std::string name, std::string value_name, std::string help,
                      std::function<void()> given, std::function<void(std::string)> value) {
  std::string written = (name.size() == 1 ? "-" : "--") + std::move(name);
  // The option joins the group opened last, so groups_ must already hold one when the constructor
  // adds its flags.
  options_.push_back({{std::move(written)},
                      std::move(value_name),
                      std::move(help),
                      groups_.size() - 1,
                      std::move(given),
                      std::move(value)});
}

void CommandLine::flag(std::string name, std::string help, bool& given) {
  flag(std::move(name), std::move(help), [&given] { given = true; });
}

void CommandLine::flag(std::string name, std::string help, std::function<void()> given) {
  add(std::move(name), "", std::move(help), std::move(given), nullptr);
}

void CommandLine::value(std::string name, std::string value_name, std::string help,
                        std::string& value) {
  add(std::move(name), std::move(value_name), std::move(help), nullptr,
      [&value](std::string v) { value = std::move(v); });
}

// Stays empty when the option is not given, which tells that apart from "--name=" with an empty
// value.
void CommandLine::value(std::string name, std::string value_name, std::string help,
                        std::optional<std::string>& value) {
  add(std::move(name), std::move(value_name), std::move(help), nullptr,
      [&value](std::string v) { value = std::move(v); });
}

// `name` must be registered already; otherwise nothing happens. The new name goes in front of
// those the option has.
void CommandLine::alias(const std::string& other, const std::string& name) {
  Option* o = find("--" + name);
  if (o == nullptr) o = find("-" + name);
  if (o != nullptr) o->names.insert(o->names.begin(), (other.size() == 1 ? "-" : "--") + other);
}

void CommandLine::operand(std::string name, std::string help, std::string& value) {
  operands_.push_back({std::move(name), std::move(help), &value, nullptr});
}

// Takes all the operands that remain, so one registered after it is never reached.
void CommandLine::operands(std::string name, std::string help, std::vector<std::string>& values) {
  operands_.push_back({std::move(name), std::move(help), nullptr, &values});
}

void CommandLine::usage(std::vector<std::string> forms) {
  usage_ = std::move(forms);
}

void CommandLine::group(std::string heading) {
  groups_.push_back(std::move(heading));
}

void CommandLine::section(std::string heading, std::string text) {
  sections_ += "\n" + heading + ":\n" + text;
  if (!sections_.ends_with('\n')) sections_ += '\n';
}

// Matches the whole name, dashes included, with no abbreviations. The pointer holds only until the
// next option is added.
CommandLine::Option* CommandLine::find(const std::string& written) {
  for (Option& o : options_)
    if (std::find(o.names.begin(), o.names.end(), written) != o.names.end()) return &o;
  return nullptr;
}

std::string CommandLine::help_text() const {
  std::string text;
  if (usage_.empty()) {
    text = "usage: " + program_ + " [OPTION]...";
    for (const Operand& o : operands_)
      text += o.values != nullptr ? " [" + o.name + "]..." : " [" + o.name + "]";
    text += "\n";
  } else {
    for (std::size_t i = 0; i < usage_.size(); ++i)
      text += (i == 0 ? "usage: " : "       ") + program_ + " " + usage_[i] + "\n";
  }
  text += summary_ + "\n";
  std::size_t width = 0;
  auto shown_names = [](const Option& o) {
    // The short names first: "-h, --help".
    std::vector<std::string> names = o.names;
    // Two characters are a dash and a letter; the stable sort leaves the other names in their
    // order.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return a.size() == 2 && b.size() != 2;
    });
    std::string left;
    for (const std::string& n : names) left += (left.empty() ? "" : ", ") + n;
    return o.value_name.empty() ? left : left + " " + o.value_name;
  };
  for (const Option& o : options_) width = std::max(width, shown_names(o).size());
  for (const Operand& o : operands_) width = std::max(width, o.name.size());
  auto line = [&](const std::string& left, const std::string& right) {
    // A help of several lines goes on under its first.
    std::string indent = "  " + left + std::string(width - left.size() + 2, ' ');
    // With <=, an empty help still gives one line, so the name is shown; after the last piece `at`
    // is past the size and the loop ends.
    for (std::size_t at = 0; at <= right.size();) {
      const std::size_t end = std::min(right.find('\n', at), right.size());
      text += indent + right.substr(at, end - at) + "\n";
      // The column's width plus the two spaces before it and the two after.
      indent = std::string(width + 4, ' ');
      at = end + 1;
    }
  };
  if (!operands_.empty()) text += "\n";
  for (const Operand& o : operands_) line(o.name, o.help);
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    bool heading = false;
    for (const Option& o : options_) {
      if (o.group != g) continue;
      // Written at the group's first option, so a group without options shows no heading.
      if (!heading) text += "\n" + groups_[g] + ":\n";
      heading = true;
      line(shown_names(o), o.help);
    }
  }
  return text + sections_;
}

int CommandLine::mistake(const std::string& what) const {
  std::fprintf(stderr, "%s: %s (try '%s --help')\n", program_.c_str(),
               dos::escaped_name(what).c_str(), program_.c_str());
  return 2;
}

// Values are stored as they are read: after a mistake, those before it are already set.
std::optional<int> CommandLine::parse(int argc, char** argv) {
  // The name it was started under (an installed program may be renamed).
  if (argc > 0 && argv[0][0] != '\0') {
    const std::string started = argv[0];
    // Without a slash rfind gives npos, and npos + 1 is 0: the whole name is kept.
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
    // A lone "-" counts as an operand, as does anything after "--".
    if (!options_end && arg.size() > 1 && arg[0] == '-') {
      const bool is_long = arg[1] == '-';
      // --name=VALUE, or -jVALUE for a short option.
      const std::size_t cut = is_long ? arg.find('=') : 2;
      // "--jobs=4" is cut at 6 into "--jobs" and "4", "-j4" at 2 into "-j" and "4". Without '='
      // the cut is npos and the name is the whole argument.
      const std::string name = arg.substr(0, cut);
      Option* o = find(name);
      if (o == nullptr) return mistake("unknown option " + (is_long ? name : arg));
      const bool attached = cut < arg.size();
      if (o->given) {
        // Flags cannot be run together: "-ab" is reported as unknown even when -a is a flag.
        if (attached) return mistake(is_long ? name + " takes no value" : "unknown option " + arg);
        o->given();
      } else if (attached) {
        o->value(arg.substr(is_long ? cut + 1 : cut));
      } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like, even "--" or another option's name.
        o->value(argv[++i]);
      } else {
        return mistake(name + " needs a value (" + o->value_name + ")");
      }
      continue;
    }
    // Only operands too many are a mistake here; one left out keeps the value its variable had.
    if (next_operand == operands_.size()) return mistake("unexpected argument '" + arg + "'");
    Operand& operand = operands_[next_operand];
    if (operand.values != nullptr) {
      operand.values->push_back(arg);
    } else {
      *operand.value = arg;
      ++next_operand;
    }
  }
  // Looked at after the whole line is read, so a mistake anywhere comes before the help, and the
  // help before the version.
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

}  // namespace launch
