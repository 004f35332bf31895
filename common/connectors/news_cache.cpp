#include "common/connectors/news_cache.h"

#include <exception>
#include <string>

#include "common/base/text_tools.h"
#include "common/connectors/http_connector.h"
#include "platform/data_folder.h"
#include "platform/trusted_link.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

int Failed(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
  return -1;
}

}  // namespace

fs::path NewsCacheFolder() { return DataFolder() / "cache" / "news"; }

bool IsPlainNewsName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNewsNameLength) return false;
  if (!TextTools::EndsWithIgnoringCaseAscii(name, ".xml")) return false;
  for (char c : name) {
    if (!IsNameCharacter(c)) return false;
  }
  return true;
}

std::string NewsDocumentName(const std::string& address) {
  std::string name = HttpConnector::DocumentName(address);
  return IsPlainNewsName(name) ? name : std::string();
}

int FetchNewsDocument(const std::string& address, const fs::path& cacheFolder, std::string* error) {
  try {
    const std::string name = NewsDocumentName(address);
    if (name.empty()) return Failed(error, "the address names no plain .xml file: " + address);
    // Reached once (made, group-only as everything under the data folder,
    // where missing: the consoles of the group share the cache), and the
    // document written and renamed in the folder held open, never by its
    // path: a link a group member put in place of a folder on the way
    // leads nowhere.
    auto folder = OpenConfiguredFolder(cacheFolder.string(), DataFolder().string(), true);
    if (!folder) {
      Failed(error, folder.GetStatus().Text());
      return kNewsCacheRefused;
    }
    HttpConnector http(cacheFolder);
    http.SetFolder(folder->Get());
    http.SetMaxBytes(kMaxNewsFileBytes);
    if (http.Get(address) != 1) return Failed(error, http.LastError());
    return 1;
  } catch (const std::exception& e) {
    return Failed(error, e.what());
  }
}

}  // namespace qv
