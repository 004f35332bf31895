#include "common/connectors/news_cache.h"

#include <stdlib.h>

#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "common/base/text_tools.h"
#include "common/connectors/http_connector.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"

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

// A fresh private folder inside `parent`, removed with the object.
class StagingFolder {
 public:
  explicit StagingFolder(const fs::path& parent) {
    std::string pattern = (parent / ".incoming-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
  }
  ~StagingFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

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
    // Group-only, as everything under the data folder: the consoles of the
    // group share the cache.
    // Made below the folder that holds it, never through a link planted
    // in its place.
    if (Status made = PosixFileSystem()->CreateFoldersBeneath(cacheFolder.parent_path().string(),
                                                             cacheFolder.filename().string());
        !made) {
      return Failed(error, "cannot create " + cacheFolder.string() + ": " + made.Text());
    }
    std::error_code ec;

    StagingFolder staging(cacheFolder);
    if (staging.Path().empty()) return Failed(error, "cannot create a staging folder in " + cacheFolder.string());
    HttpConnector http(staging.Path());
    http.SetMaxBytes(kMaxNewsFileBytes);
    if (http.Get(address) != 1) return Failed(error, http.LastError());

    const fs::path received = staging.Path() / name;
    const std::uintmax_t size = fs::file_size(received, ec);
    if (ec) return Failed(error, "the received file is missing: " + ec.message());
    if (size > kMaxNewsFileBytes) {
      return Failed(error, "the document is larger than " + std::to_string(kMaxNewsFileBytes) + " bytes: " + address);
    }
    FileSystem& files = *PosixFileSystem();
    if (Status moved = files.Rename(received.string(), (cacheFolder / name).string()); !moved) {
      return Failed(error, moved.Text());
    }
    (void)files.SyncFolder(cacheFolder.string());
    return 1;
  } catch (const std::exception& e) {
    return Failed(error, e.what());
  }
}

}  // namespace qv
