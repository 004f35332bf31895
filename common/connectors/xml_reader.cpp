// XMLReader: loading, fetching, element lookups, the update check and the
// release notes. The news page is in xml_reader_news.cpp, the port-name
// import in xml_reader_ports.cpp.
#include "common/connectors/xml_reader.h"

#include <climits>
#include <exception>
#include <iterator>
#include <system_error>
#include <utility>

#include "common/base/text_tools.h"
#include "common/connectors/news_cache.h"
#include "platform/clock.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/kept_file_read.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

pugi::xml_node FirstChildNamed(pugi::xml_node element, std::string_view name) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && TextTools::EqualsIgnoringCaseAscii(child.name(), name)) return child;
  }
  return {};
}

}  // namespace

std::string XMLReader::OwnText(pugi::xml_node element) {
  std::string text;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

XMLReader::XMLReader(NewsSettings& settings) : settings_(settings), cacheFolder_(NewsCacheFolder()) {}

XMLReader::~XMLReader() = default;

void XMLReader::SetTransfer(Transfer transfer) { transfer_ = std::move(transfer); }

int XMLReader::Download(const std::string& address) {
  if (!settings_.OnlineConnectionEnabled()) return 0;
  std::string error;
  int answer = -1;
  try {
    answer = transfer_ ? transfer_(address, cacheFolder_, &error) : FetchNewsDocument(address, cacheFolder_, &error);
  } catch (const std::exception& e) {
    error = e.what();
    answer = -1;
  }
  if (answer == 1) return 1;
  lastError_ = error.empty() ? "the download of " + address + " failed" : error;
  return -1;
}

int XMLReader::Load(const std::string& name) {
  if (document_) return 0;
  if (!IsPlainNewsName(name)) {
    lastError_ = "not a plain .xml file name: " + name;
    return -1;
  }
  const fs::path cached = cacheFolder_ / name;
  const fs::path shipped = settings_.ProgramFolder() / name;
  std::error_code ec;
  const auto present = [&](const fs::path& path) { return fs::is_regular_file(path, ec); };
  if (!present(cached) && !present(shipped)) {
    if (Download(settings_.XMLDoc() + name) == -1) return -2;
  }
  return LoadPath(present(cached) ? cached : shipped);
}

int XMLReader::LoadPath(const fs::path& path) {
  if (document_) return 0;
  // Through the file seam: a named pipe or a device in place of the file is
  // refused at once instead of blocking the reader.
  // The cached copy lies in the data folder: it is opened below it, a link
  // at its name or in place of a folder on the way refused, not read through
  // (the shipped copy beside the program is taken as the installation made
  // it).
  const bool cached = path.parent_path() == cacheFolder_;
  auto read = cached ? ReadKeptFile(DataFolder().string(), path.string(), kMaxNewsFileBytes)
                     : ReadWholeFile(*PosixFileSystem(), path.string(), kMaxNewsFileBytes);
  if (!read) {
    lastError_ = read.GetStatus().Text();
    return -1;
  }
  const std::vector<std::uint8_t>& bytes = *read;
  auto document = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result = document->load_buffer(bytes.data(), bytes.size());
  if (!result || !document->document_element()) {
    lastError_ = path.string() + ": not well-formed XML (" + result.description() + " at byte " +
                 std::to_string(result.offset) + ")";
    return -1;
  }
  // The parser accepts several top-level elements; a document has one.
  int roots = 0;
  for (pugi::xml_node node = document->first_child(); node; node = node.next_sibling()) {
    roots += node.type() == pugi::node_element ? 1 : 0;
  }
  if (roots != 1) {
    lastError_ = path.string() + ": not well-formed XML (more than one root element)";
    return -1;
  }
  document_ = std::move(document);
  return 1;
}

void XMLReader::Unload() { document_.reset(); }

pugi::xml_node XMLReader::Root() const { return document_ ? document_->document_element() : pugi::xml_node(); }

pugi::xml_node XMLReader::FindPath(pugi::xml_node element, std::string_view path) {
  while (element) {
    const auto bar = path.find('|');
    element = FirstChildNamed(element, path.substr(0, bar));
    if (bar == std::string_view::npos) return element;
    path.remove_prefix(bar + 1);
  }
  return {};
}

std::string XMLReader::ElementText(pugi::xml_node element) {
  if (!element) return {};
  std::string text(TextTools::Trim(OwnText(element)));
  if (text.empty()) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element) return std::string(TextTools::Trim(OwnText(child)));
    }
  }
  return text;
}

int XMLReader::LeadingInteger(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string XMLReader::KeyWithoutBlanks(std::string_view key) {
  std::string result;
  for (char c : key) {
    if (c != ' ') result += c;
  }
  return result;
}

int XMLReader::CheckForUpdate(std::string_view key, bool& updateAvailable, std::string& title, std::string& message,
                              bool force) {
  if (!document_) {
    const DateTime now = clock_ != nullptr ? clock_->Now() : SystemClock().Now();
    const double daysSince = now.Value() - settings_.KXO_PollingDate().Value();
    if (force || daysSince > settings_.UpdateIntervalDays()) {
      if (Download(settings_.XMLDoc() + kNewsFileName) < 0) return -3;
      settings_.SetKXO_PollingDate(now);
    }
    if (Load(kNewsFileName) < 0) return -1;
  }

  const std::string k = KeyWithoutBlanks(key);
  const pugi::xml_node root = Root();
  const pugi::xml_node dateElement = FindPath(root, k + "|News|Date");
  const pugi::xml_node majorElement = FindPath(root, k + "|VersionMajor");
  const pugi::xml_node minorElement = FindPath(root, k + "|VersionMinor");
  if (!majorElement || !minorElement) return -2;

  const int major = LeadingInteger(ElementText(majorElement));
  const int minor = LeadingInteger(ElementText(minorElement));
  const int date = LeadingInteger(ElementText(dateElement));

  if (major > kProgramVersionMajor || (major == kProgramVersionMajor && minor > kProgramVersionMinor)) {
    updateAvailable = true;
    title = "An update is available";
    message = "Quorvantis Server Monitoring v" + std::to_string(major) + "." + std::to_string(minor) + " released (" +
              settings_.ShortDateText(DateTime(date)) + ")";
    static constexpr struct {
      NewsLink link;
      const char* element;
    } kLinks[] = {
        {NewsLink::kMain, "|WebLinkMain"},       {NewsLink::kBugs, "|WebLinkBugs"},
        {NewsLink::kHelp, "|WebLinkHelp"},       {NewsLink::kSupport, "|WebLinkSupport"},
        {NewsLink::kMail, "|WebLinkMail"},       {NewsLink::kOrder, "|WebLinkOrder"},
    };
    for (const auto& entry : kLinks) settings_.SetLink(entry.link, ElementText(FindPath(root, k + entry.element)));
    return 1;
  }
  updateAvailable = false;
  title = "No new update";
  message = "This version (v" + std::to_string(kProgramVersionMajor) + "." + std::to_string(kProgramVersionMinor) +
            ") is the current release";
  return 0;
}

int XMLReader::GetReleaseNotes(std::string_view key, std::string& text) {
  if (!document_ && Load(kNewsFileName) < 0) return -1;
  text = ElementText(FindPath(Root(), KeyWithoutBlanks(key) + "|ReleaseNotes"));
  return 1;
}

}  // namespace qv
