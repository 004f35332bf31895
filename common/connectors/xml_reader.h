// XMLReader: reads the maker's news file "kxsoftware.xml" and the files it
// names, and answers the console's questions from them: is a newer release
// out (with links to the maker's pages), the release notes, the news items
// of the news page, and the TCP port names that are merged into the
// database's port-name table (each name added is committed as a "PortMap_0"
// record). The layout of the files is described in docs/news_file.md.
//
// Files are fetched into the news cache (news_cache.h) and read from there;
// a file missing from the cache is read, read-only, from the program folder
// when a copy ships there. A file that cannot be opened or is not wholly
// well-formed XML answers -1 from Load; nothing is thrown to the caller.
//
// A reader holds at most one document, owns it and frees it with itself.
// Element names are compared ignoring ASCII case, except where a function
// says exactly.
//
// Thread-safety: none. The reader, its settings, the model and the rich-text
// control belong to the user-interface thread. Only the HTTP transfer may run
// elsewhere: SetTransfer installs the function that runs it (the console's
// runs FetchNewsDocument on a worker and waits for its answer); by default
// the transfer blocks the calling thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "common/connectors/news_settings.h"

namespace qv {

class Clock;
class RichTextSink;

// The release this program is.
inline constexpr int kProgramVersionMajor = 7;
inline constexpr int kProgramVersionMinor = 21;

inline constexpr const char* kNewsFileName = "kxsoftware.xml";

class XMLReader {
 public:
  // Fetches `address` into `cacheFolder`; 1 stored, -1 failed with the
  // reason in `error` (FetchNewsDocument's contract).
  using Transfer =
      std::function<int(const std::string& address, const std::filesystem::path& cacheFolder, std::string* error)>;

  // The reader keeps a reference to the settings, which must outlive it.
  explicit XMLReader(NewsSettings& settings);
  ~XMLReader();
  XMLReader(const XMLReader&) = delete;
  XMLReader& operator=(const XMLReader&) = delete;

  // Replaces the transfer (an empty function restores the blocking default).
  void SetTransfer(Transfer transfer);
  // The folder that downloads go to and loads read from first; the news cache
  // of the data folder unless set.
  void SetCacheFolder(std::filesystem::path folder) { cacheFolder_ = std::move(folder); }
  const std::filesystem::path& CacheFolder() const { return cacheFolder_; }
  // Where the update check reads "now" (whether the news file is due, and
  // the polling date it stamps); the system clock unless set. The clock
  // must outlive the reader.
  void SetClock(const Clock* clock) { clock_ = clock; }

  // 0 when the online connection is off (nothing fetched); otherwise the
  // transfer's answer: 1 stored in the cache folder, -1 failed (also for an
  // address that names no plain .xml file).
  int Download(const std::string& address);

  // 0 when a document is loaded already; 1 loaded; -1 the name is not a plain
  // .xml name, or the file cannot be opened, is larger than the cap or is not
  // well-formed XML; -2 the file is in neither folder and fetching it from
  // XMLDoc + name failed.
  int Load(const std::string& name);
  // Loads the file at `path` itself (no cache, no fetch): 0, 1 or -1 as Load.
  int LoadPath(const std::filesystem::path& path);
  bool IsLoaded() const { return document_ != nullptr; }
  // Frees the loaded document, if any.
  void Unload();
  // The loaded document's root element; empty when none.
  pugi::xml_node Root() const;
  // Why the last failing Download or Load failed, for a log line.
  const std::string& LastError() const { return lastError_; }

  // Follows a path of child names joined by "|" from `element`, taking the
  // first child of each name; empty as soon as a step finds nothing.
  static pugi::xml_node FindPath(pugi::xml_node element, std::string_view path);
  // The element's own text (its text and CDATA children), untrimmed.
  static std::string OwnText(pugi::xml_node element);
  // The element's own text trimmed, or, when that is empty and it has child
  // elements, its first child's text trimmed; empty for an empty node.
  static std::string ElementText(pugi::xml_node element);
  // The leading decimal integer of a text (an optional sign, then digits);
  // 0 when it has none. Values beyond the int range are clamped.
  static int LeadingInteger(std::string_view text);
  // The key with its blanks removed.
  static std::string KeyWithoutBlanks(std::string_view key);

  // 1 a newer release exists, 0 none, -1 the news file failed to load, -2 its
  // version elements are missing for the key, -3 the due download failed.
  // A check that is due (or forced) stamps the polling date with now when
  // its download did not fail, also when the online connection is off and
  // nothing was fetched: the answer then comes from the copy on disk.
  // Sets the six links from the file when a newer release exists.
  int CheckForUpdate(std::string_view key, bool& updateAvailable, std::string& title, std::string& message,
                     bool force);
  // Loads the news file when nothing is loaded (-1 when that fails); the
  // release notes of the key (empty when missing); 1.
  int GetReleaseNotes(std::string_view key, std::string& text);
  // -1 when no document is loaded; else writes the news of every key, in
  // order, to the rich-text control, with the items of each key's further
  // news file unless mainOnly, and answers 1.
  int ShowNews(const std::vector<std::string>& keys, bool mainOnly, RichTextSink& richText);
  // Writes one news item; nothing for an empty node. The control's style,
  // height and colour are as they were afterwards.
  void WriteNewsItem(RichTextSink& richText, pugi::xml_node item);
  // The port list's release number, or -1 the news file failed to load, -2
  // no PortFile for the key, -3 no PortRelease, -4 the port list's download
  // failed. Afterwards the reader holds the port-list document (or nothing).
  int UpdatePortNames(std::string_view key, bool refresh);

 private:
  NewsSettings& settings_;
  Transfer transfer_;
  std::filesystem::path cacheFolder_;
  const Clock* clock_ = nullptr;
  std::unique_ptr<pugi::xml_document> document_;
  std::string lastError_;
};

}  // namespace qv
