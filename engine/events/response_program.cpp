#include "engine/events/response_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "common/base/comma_text.h"
#include "common/base/path_name_sanitizer.h"
#include "platform/program_spawn.h"

namespace qv {
namespace {

// In the order they are tried at each position: "%device" before "%des".
constexpr std::array<std::string_view, 6> kPlaceholders = {"%device", "%des", "%name", "%severity", "%date", "%time"};

const std::string& ValueOf(size_t index, const ResponsePlaceholders& values) {
  switch (index) {
    case 0: return values.device;
    case 1: return values.description;
    case 2: return values.monitor;
    case 3: return values.severity;
    case 4: return values.date;
    default: return values.time;
  }
}

std::string WithoutControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    out += c;
  }
  return out;
}

// The longest prefix of at most `bytes` bytes that ends on a character
// boundary of UTF-8.
std::string Utf8Prefix(const std::string& text, size_t bytes) {
  if (bytes >= text.size()) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::vector<std::string> ResponseProgramEnvironment() {
  return {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
}

std::vector<std::string> SplitProgramArguments(std::string_view parameters) {
  std::vector<std::string> out;
  std::string current;
  bool started = false;
  bool quoted = false;
  for (size_t i = 0; i < parameters.size(); ++i) {
    const char c = parameters[i];
    if (c == '"') {
      started = true;
      if (i + 1 < parameters.size() && parameters[i + 1] == '"') {
        current += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (started) out.push_back(std::exchange(current, {}));
      started = false;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) out.push_back(std::move(current));
  return out;
}

std::string ReplaceResponsePlaceholders(std::string_view text, const ResponsePlaceholders& values, bool forPath) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    if (text[i] == '%') {
      for (size_t p = 0; p < kPlaceholders.size(); ++p) {
        if (text.substr(i).starts_with(kPlaceholders[p])) {
          std::string value = WithoutControls(ValueOf(p, values));
          out += forPath ? SanitizePathName(value) : value;
          i += kPlaceholders[p].size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

bool HoldsResponsePlaceholder(std::string_view text) {
  for (std::string_view placeholder : kPlaceholders) {
    if (text.find(placeholder) != std::string_view::npos) return true;
  }
  return false;
}

std::vector<std::string> LimitProgramArguments(std::vector<std::string> arguments, int limit) {
  if (limit <= 0) return arguments;
  size_t budget = static_cast<size_t>(limit);
  std::vector<std::string> out;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) {
      if (budget <= 1) break;
      budget -= 1;
    }
    if (arguments[i].size() <= budget) {
      budget -= arguments[i].size();
      out.push_back(std::move(arguments[i]));
      continue;
    }
    std::string cut = Utf8Prefix(arguments[i], budget);
    if (!cut.empty()) out.push_back(std::move(cut));
    break;
  }
  return out;
}

ResponseProgram PlanResponseProgram(std::string_view targets, const ResponsePlaceholders& values, int limit,
                                    const std::string& dataFolder) {
  ResponseProgram plan;
  const std::vector<std::string> items = ParseCommaText(targets);
  if (items.size() != 3) {
    plan.refusal = "the command needs exactly three items (program, folder, parameters), it has " +
                   std::to_string(items.size());
    return plan;
  }
  plan.program = items[0];
  if (HoldsResponsePlaceholder(plan.program)) {
    plan.refusal = "the program may not hold a placeholder: " + plan.program;
    return plan;
  }
  if (plan.program.empty() || plan.program.front() != '/') {
    plan.refusal = "the program is not an absolute path: " + plan.program;
    return plan;
  }
  if (!IsExecutableFile(plan.program)) {
    plan.refusal = "the program is not an executable file: " + plan.program;
    return plan;
  }
  plan.folder = items[1].empty() ? dataFolder : ReplaceResponsePlaceholders(items[1], values, true);
  if (plan.folder.empty() || plan.folder.front() != '/' || !IsFolder(plan.folder)) {
    plan.refusal = "the folder is not an existing absolute folder: " + plan.folder;
    return plan;
  }
  std::vector<std::string> arguments;
  for (const std::string& argument : SplitProgramArguments(items[2])) {
    arguments.push_back(ReplaceResponsePlaceholders(argument, values, false));
  }
  plan.arguments = LimitProgramArguments(std::move(arguments), limit);
  return plan;
}

Result<pid_t> StartResponseProgram(const ResponseProgram& plan) {
  if (plan.Refused()) return Status(StatusCode::kInvalid, plan.program).WithReason(plan.refusal);
  ReapFinishedPrograms();
  SpawnRequest request;
  request.program = plan.program;
  request.arguments = plan.arguments;
  request.folder = plan.folder;
  request.environment = ResponseProgramEnvironment();
  return SpawnProgram(request);
}

}  // namespace qv
