#include "tools/qvdiag/command_registry.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qvdiag {

std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

Registrar::Registrar(const std::string& name, const std::string& usage, CommandFunction run) {
  Commands()[name] = Command{usage, std::move(run)};
}

ArgReader::ArgReader(const Args& args) : args_(args) {}

bool ArgReader::TakeOption(const std::string& name, std::string& value) {
  for (size_t i = 0; i < args_.size(); ++i) {
    if (args_[i] == name) {
      if (i + 1 >= args_.size()) throw UsageError{name + " needs a value"};
      value = args_[i + 1];
      args_.erase(args_.begin() + static_cast<long>(i), args_.begin() + static_cast<long>(i) + 2);
      return true;
    }
  }
  return false;
}

bool ArgReader::TakeFlag(const std::string& name) {
  const auto it = std::find(args_.begin(), args_.end(), name);
  if (it == args_.end()) return false;
  args_.erase(it);
  return true;
}

std::vector<std::string> ArgReader::TakeAll(const std::string& name) {
  std::vector<std::string> values;
  std::string value;
  while (TakeOption(name, value)) values.push_back(value);
  return values;
}

std::string ArgReader::Positional(const std::string& what) {
  for (size_t i = 0; i < args_.size(); ++i) {
    // A lone "-" or a negative number is a value, not an option.
    const std::string& a = args_[i];
    const bool option = a.size() > 2 && a.rfind("--", 0) == 0;
    if (!option) {
      std::string value = a;
      args_.erase(args_.begin() + static_cast<long>(i));
      return value;
    }
  }
  throw UsageError{"missing " + what};
}

bool ArgReader::HasPositional() const {
  return std::any_of(args_.begin(), args_.end(),
                     [](const std::string& a) { return !(a.size() > 2 && a.rfind("--", 0) == 0); });
}

void ArgReader::Done() const {
  if (!args_.empty()) throw UsageError{"unexpected argument: " + args_.front()};
}

std::string HexText(unsigned long long value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, value);
  return text;
}

std::vector<std::string> CommaList(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

long long ParseInteger(const std::string& text, const std::string& what) {
  if (text.empty()) throw UsageError{what + " is empty"};
  errno = 0;
  char* end = nullptr;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  long long value = 0;
  if (hex) {
    value = static_cast<long long>(std::strtoull(text.c_str() + 2, &end, 16));
  } else {
    value = std::strtoll(text.c_str(), &end, 10);
  }
  if (errno != 0 || end == nullptr || *end != '\0' || (hex && text.size() == 2)) {
    throw UsageError{what + " is not a number: " + text};
  }
  return value;
}

double ParseDouble(const std::string& text, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(value)) {
    throw UsageError{what + " is not a number: " + text};
  }
  return value;
}

}  // namespace qvdiag
