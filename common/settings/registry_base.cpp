#include "common/settings/registry_base.h"

#include "common/base/text_tools.h"

namespace qv {
namespace {

bool IsLocalServer(std::string_view server) { return server.empty() || server == "."; }

bool SameServer(std::string_view a, std::string_view b) {
  if (IsLocalServer(a) || IsLocalServer(b)) return IsLocalServer(a) && IsLocalServer(b);
  return TextTools::EqualsIgnoringCaseAscii(a, b);
}

}  // namespace

RegistryBase::RegistryBase() : productKey_(kRegistryProductKey) {}

RegistryBase::~RegistryBase() = default;

void RegistryBase::AppendLog(std::string_view line) {
  log_ += line;
  log_ += "\r\n";
}

int RegistryBase::OpenKey(const std::string& server, int mode, const std::optional<std::string>& subkey,
                          bool create) {
  if (hasOpened_ && !SameServer(openedServer_, server)) wow64Path_ = false;
  productKey_ = std::string(kRegistryProductKey);
  registry_ = localRoot_ ? std::make_unique<Registry>(*localRoot_) : std::make_unique<Registry>();

  if (!IsLocalServer(server)) {
    AppendLog("Server: " + server);
    if (!registry_->Connect(server)) {
      AppendLog("Registry not reachable: " + registry_->LastStatus().message);
      registry_.reset();
      return -2;
    }
  } else {
    AppendLog("Local server");
  }

  const std::string subkeyText =
      subkey ? *subkey : "\\" + productKey_ + (mode == 1 ? commitSubkey_ : serviceSubkey_);
  keyPath_ = std::string(kRegistrySoftwarePath) + std::string(kRegistryCompanyKey) + subkeyText;
  AppendLog("Key: " + keyPath_);

  bool opened = false;
  if (!wow64Path_) opened = registry_->OpenKey(keyPath_, create);
  // Only a key that is not there is looked for under the 64-bit path: one
  // the store refused (a link, a pipe) is said as refused.
  if (!opened && (wow64Path_ || registry_->LastStatus().error == RegistryError::kNotFound)) {
    // Once the key was found under the 64-bit path for this server, keys
    // below it are created there too.
    const bool createHere = wow64Path_ && create;
    keyPath_ = std::string(kRegistryWow64Path) + std::string(kRegistryCompanyKey) + subkeyText;
    opened = registry_->OpenKey(keyPath_, createHere);
    if (opened) wow64Path_ = true;
  }
  if (!opened) {
    AppendLog("Key not opened: " + registry_->LastStatus().message);
    return -1;
  }
  openedServer_ = server;
  hasOpened_ = true;
  return 1;
}

int RegistryBase::CloseKey(int value) {
  registry_.reset();
  AppendLog("Registry connection closed");
  return value;
}

int RegistryBase::Run(bool alsoCommit) {
  log_.clear();
  runState_ = 0;
  SetDefaults(1);
  int result = Read(server_, 0, identityLow_, identityHigh_);
  if (result > 0 && alsoCommit) {
    const int commit = Read(server_, 1, identityLow_, identityHigh_);
    if (commit < -99) result = commit - 100;
    lastRun_.SetNow();
  }
  runState_ = 1;
  lastResult_ = result;
  return result;
}

}  // namespace qv
