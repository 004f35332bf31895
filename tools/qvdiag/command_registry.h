// The subcommands of qvdiag. Each family of subcommands lives in its own
// source file and registers itself with QVDIAG_COMMAND, so adding a family
// touches no shared file but the target's source list.
//
// A command receives its arguments (without the program and command names),
// prints key=value pairs to standard output and returns the exit code: 0 on
// success, 2 for a usage error, 1 for any other failure. Failures print a
// clear message to standard error.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qvdiag {

using Args = std::vector<std::string>;
using CommandFunction = std::function<int(const Args&)>;

struct Command {
  std::string usage;  // one line: the arguments after the command's name
  CommandFunction run;
};

std::map<std::string, Command>& Commands();

struct Registrar {
  Registrar(const std::string& name, const std::string& usage, CommandFunction run);
};

// Thrown by the argument helpers for a usage error; main prints it with the
// command's usage line and exits 2.
struct UsageError {
  std::string message;
};

// Small argument helpers shared by every command.
class ArgReader {
 public:
  explicit ArgReader(const Args& args);

  // Removes "--name VALUE" and returns VALUE; nullopt-like empty flag when absent.
  bool TakeOption(const std::string& name, std::string& value);
  // Removes a "--name" switch and answers whether it was there.
  bool TakeFlag(const std::string& name);
  // Every "--name VALUE" occurrence, removed.
  std::vector<std::string> TakeAll(const std::string& name);
  // The next positional argument; throws UsageError when there is none.
  std::string Positional(const std::string& what);
  bool HasPositional() const;
  // Throws UsageError when anything was left unread.
  void Done() const;

 private:
  std::vector<std::string> args_;
};

// "0x" and `digits` upper-case hexadecimal digits (more when the value needs them).
std::string HexText(unsigned long long value, int digits);

// Number parsing that accepts decimal and 0x-prefixed hexadecimal; throws
// UsageError naming `what` on anything else.
long long ParseInteger(const std::string& text, const std::string& what);
double ParseDouble(const std::string& text, const std::string& what);

// The items of a comma-separated list, empty items left out.
std::vector<std::string> CommaList(const std::string& text);

}  // namespace qvdiag

#define QVDIAG_CONCAT_INNER(a, b) a##b
#define QVDIAG_CONCAT(a, b) QVDIAG_CONCAT_INNER(a, b)
// Each registrar is named by a counter: several command files may be
// compiled as one unit.
#define QVDIAG_COMMAND(name, usage, fn) \
  static ::qvdiag::Registrar QVDIAG_CONCAT(qvdiag_registrar_, __COUNTER__)(name, usage, fn)
