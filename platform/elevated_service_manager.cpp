#include "platform/elevated_service_manager.h"

#include "platform/systemd_service_manager.h"

namespace qv {
namespace {

constexpr std::string_view kRightsNeeded = "Administrator rights are needed to change the services (";

// pkexec's own exit codes: 126 the authentication was dismissed or the
// caller is not authorized, 127 it could not authenticate at all.
std::string PkexecReason(const ProgramOutput& ran) {
  if (ran.exitCode == 126) return "the authentication was dismissed or refused";
  if (ran.exitCode == 127) return "pkexec could not authenticate the user";
  return "the helper ended with " + std::to_string(ran.exitCode) + " without an answer";
}

}  // namespace

std::optional<AdminAnswer> ParseAdminAnswer(std::string_view output) {
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view line = output.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with("outcome=")) continue;
    AdminAnswer answer;
    const size_t space = line.find(' ');
    const std::string_view number = line.substr(8, space == std::string_view::npos ? std::string_view::npos : space - 8);
    if (number.empty()) return std::nullopt;
    bool negative = false;
    size_t i = 0;
    if (number[0] == '-') {
      negative = true;
      i = 1;
    }
    if (i == number.size()) return std::nullopt;
    for (; i < number.size(); ++i) {
      if (number[i] < '0' || number[i] > '9' || answer.outcome > 100000) return std::nullopt;
      answer.outcome = answer.outcome * 10 + (number[i] - '0');
    }
    if (negative) answer.outcome = -answer.outcome;
    if (space != std::string_view::npos && line.substr(space + 1).starts_with("text=")) {
      answer.text = std::string(line.substr(space + 6));
    }
    return answer;
  }
  return std::nullopt;
}

ElevatedServiceManager::ElevatedServiceManager(ElevatedServiceManagerOptions options) : options_(std::move(options)) {
  if (!options_.run) options_.run = [](const std::vector<std::string>& argv) { return RunProgram(argv); };
  if (!options_.queries) options_.queries = std::make_shared<SystemdServiceManager>();
}

std::string ElevatedServiceManager::LastReason() const {
  std::lock_guard guard(lock_);
  return reason_;
}

ServiceOutcome ElevatedServiceManager::Change(std::vector<std::string> args) {
  args.insert(args.begin(), {"pkexec", options_.adminProgram.string()});
  const Result<ProgramOutput> ran = options_.run(args);
  std::string reason;
  ServiceOutcome outcome = ServiceOutcome::kAccessDenied;
  if (!ran) {
    reason = std::string(kRightsNeeded) + "pkexec is not available: " + ran.GetStatus().Reason() + ")";
  } else if (const std::optional<AdminAnswer> answer = ParseAdminAnswer(ran->output)) {
    outcome = static_cast<ServiceOutcome>(answer->outcome);
    // A failure's text is the helper's reason (a refused install says why).
    if (outcome != ServiceOutcome::kSuccess) reason = answer->text;
  } else {
    reason = std::string(kRightsNeeded) + PkexecReason(*ran) + ")";
  }
  std::lock_guard guard(lock_);
  reason_ = std::move(reason);
  return outcome;
}

ServiceOutcome ElevatedServiceManager::Install(const ServiceDefinition& definition) {
  const std::optional<std::string_view> word = ServiceWord(definition.name);
  if (!word) return ServiceOutcome::kInvalidParameter;
  if (*word == "control") return Change({"install", "control"});
  return Change({"install", "engine", definition.account.empty() ? std::string("root") : definition.account});
}

ServiceOutcome ElevatedServiceManager::Remove(std::string_view name) {
  const std::optional<std::string_view> word = ServiceWord(name);
  return word ? Change({"remove", std::string(*word)}) : ServiceOutcome::kNotFound;
}

ServiceOutcome ElevatedServiceManager::Start(std::string_view name) {
  const std::optional<std::string_view> word = ServiceWord(name);
  return word ? Change({"start", std::string(*word)}) : ServiceOutcome::kNotFound;
}

ServiceOutcome ElevatedServiceManager::Stop(std::string_view name) {
  const std::optional<std::string_view> word = ServiceWord(name);
  return word ? Change({"stop", std::string(*word)}) : ServiceOutcome::kNotFound;
}

std::optional<ServiceStatus> ElevatedServiceManager::Query(std::string_view name) {
  return options_.queries->Query(name);
}

std::vector<ServiceStatus> ElevatedServiceManager::List() { return options_.queries->List(); }

}  // namespace qv
