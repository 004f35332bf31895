#include "common/base/wmi_namespace.h"

#include "common/base/text_tools.h"

namespace qv {

namespace {

constexpr std::string_view kRoot = "root";

bool StartsAtRoot(std::string_view name) {
  if (name.size() < kRoot.size() || !TextTools::EqualsIgnoringCaseAscii(name.substr(0, kRoot.size()), kRoot)) {
    return false;
  }
  return name.size() == kRoot.size() || name[kRoot.size()] == '\\' || name[kRoot.size()] == '/';
}

}  // namespace

std::string WmiRootNamespace(std::string_view name) {
  if (StartsAtRoot(name)) return std::string(name);
  std::string path(kRoot);
  path += '\\';
  path += name;
  return path;
}

std::string WmiNamespacePath(std::string_view host, std::string_view name) {
  std::string path = "\\\\";
  path += host;
  path += '\\';
  path += WmiRootNamespace(name);
  return path;
}

}  // namespace qv
