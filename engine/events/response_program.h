// The program of a program response, in its safe form.
//
// A response's targets are a comma text of three items: the program, the
// working folder and the parameters. Texts from the network (a device's
// name, its description, a monitor's name) flow into the folder and the
// parameters, so they are never pasted into a command line:
//  - the program item is taken as written: no placeholder is replaced (an
//    item holding one is refused), and it must be the absolute path of an
//    executable regular file; there is no search path, no opening of a
//    document by its type and no shell;
//  - the parameters are split into arguments first (blanks separate, double
//    quotes group, a doubled quote is a quote) and the placeholders are
//    replaced inside each argument afterwards, in one pass ("%device" is
//    tried before "%des"; a value is not scanned again; control characters
//    of a value are dropped), so a value never splits, joins or adds an
//    argument;
//  - a length limit (the response's parameter-length field, 0 none) cuts the
//    arguments, counted as joined by single blanks, at that many bytes on a
//    UTF-8 boundary;
//  - in the folder item each value passes SanitizePathName; the folder must
//    be an existing absolute folder (empty: the data folder).
// The program starts through SpawnProgram (platform/program_spawn.h) with
// the environment PATH=/usr/local/bin:/usr/bin:/bin and LANG=C.UTF-8.
//
// Stateless functions; safe from any thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace qv {

// The values of the placeholders "%device", "%des", "%name", "%severity",
// "%date" and "%time".
struct ResponsePlaceholders {
  std::string device;       // the record's name
  std::string description;  // the record's description
  std::string monitor;      // the monitor's name
  std::string severity;     // the effective severity in decimal
  std::string date;         // today as "yyyy-mm-dd"
  std::string time;         // now as "hh:nn"
};

// What a program response would run, or why it runs nothing.
struct ResponseProgram {
  std::string refusal;  // empty when the program may run
  std::string program;
  std::string folder;
  std::vector<std::string> arguments;

  bool Refused() const { return !refusal.empty(); }
};

// The environment every response program gets.
std::vector<std::string> ResponseProgramEnvironment();

// Splits a parameter text into arguments (see above).
std::vector<std::string> SplitProgramArguments(std::string_view parameters);

// Replaces the placeholders in one pass; each value loses its control
// characters and, with `forPath`, passes SanitizePathName.
std::string ReplaceResponsePlaceholders(std::string_view text, const ResponsePlaceholders& values, bool forPath);

// Whether the text holds a placeholder.
bool HoldsResponsePlaceholder(std::string_view text);

// Keeps the arguments while they fit `limit` bytes joined by single blanks,
// the last one cut on a UTF-8 boundary; limit 0 keeps everything.
std::vector<std::string> LimitProgramArguments(std::vector<std::string> arguments, int limit);

// The program of a response's targets; `dataFolder` stands in for an empty
// folder item. Checks the program and the folder on the file system.
ResponseProgram PlanResponseProgram(std::string_view targets, const ResponsePlaceholders& values, int limit,
                                    const std::string& dataFolder);

// Starts a planned program (not refused); its process id or the failure.
Result<pid_t> StartResponseProgram(const ResponseProgram& plan);

}  // namespace qv
