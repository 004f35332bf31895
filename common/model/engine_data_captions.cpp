// EngineData: the texts built from a node and its domain (folder name,
// name with domain, mail address).
#include "common/base/fixed_text.h"
#include "common/base/path_name_sanitizer.h"
#include "common/base/system_paths.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"

namespace qv {

std::string EngineData::FormatNodeCaption(const DynamicData* node) const {
  if (node == nullptr) return {};
  std::string text = node->IsUser() ? registry_->UserFolderTemplate() : registry_->DeviceFolderTemplate();
  // Every substituted text came from the network or the directory: none may
  // add a folder level or climb out of the folder the template names.
  // A text is built only for a placeholder the template holds: this runs
  // for every record at every save.
  if (text.find("[%I4]") != std::string::npos) {
    text = TextTools::ReplaceAll(text, "[%I4]", SanitizePathName(node->plus.identity.IPv4Text()));
  }
  if (text.find("[%I6]") != std::string::npos) {
    text = TextTools::ReplaceAll(text, "[%I6]", SanitizePathName(node->plus.identity.IPv6Text()));
  }
  if (text.find("[%D]") != std::string::npos) {
    text = TextTools::ReplaceAll(text, "[%D]", SanitizePathName(node->Name()));
  }
  if (text.find("[%W]") != std::string::npos) {
    if (const DomainWorkGroup* domain = FindDomain(static_cast<std::int16_t>(node->basic.domainId))) {
      text = TextTools::ReplaceAll(text, "[%W]", SanitizePathName(domain->Name()));
    }
  }
  return text;
}

std::string EngineData::NodeFolder(std::string_view root, const DynamicData* node) const {
  const std::string caption = FormatNodeCaption(node);
  if (caption.empty()) return {};
  return SystemTools::PathBelow(root, caption);
}

std::string EngineData::NodeNameWithDomain(const DynamicData* node, bool withFullName) const {
  if (node == nullptr) return {};
  const auto domainId = static_cast<std::int16_t>(node->basic.domainId);
  const DomainWorkGroup* domain = FindDomain(domainId);
  const std::string domainName = domain != nullptr ? domain->Name() : std::string();
  if (withFullName) {
    const std::string display = Utf16ToUtf8(node->DisplayName(1));
    if (domainId <= 0) return display + " " + domainName;
    return display + " (" + domainName + ")";
  }
  if (domain == nullptr) return node->Name();
  return domainName + "\\" + node->Name();
}

std::string EngineData::NodeMailAddress(const DynamicData* node, bool ignoreOwn) const {
  if (node == nullptr) return {};
  if (!ignoreOwn) {
    if (const PairingTextEntry* entry = Pairings::FindText(addressTable_.get(), node->recordId, false)) {
      return entry->Text();
    }
  }
  const DomainWorkGroup* domain = FindDomain(static_cast<std::int16_t>(node->basic.domainId));
  if (domain == nullptr) return {};
  const std::string at = domain->AtFullName();
  if (at.empty()) return {};
  return node->Name() + at;
}

}  // namespace qv
