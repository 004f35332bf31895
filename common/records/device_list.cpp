// Device lists: entries, file names, header lines and the text form.
#include "common/records/device_list.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/base/time_tag.h"
#include "common/base/windows_1252.h"
#include "common/records/device_type.h"
#include "platform/atomic_file.h"

namespace qv {
namespace {

constexpr std::size_t kHeaderValueLimit = 255;

constexpr const char* kTagDelay = "%DELAY:";
constexpr const char* kTagDescription = "%DESCRIPTION:";
constexpr const char* kTagSavedBy = "%SAVEDBY:";
constexpr const char* kTagSaveDate = "%SAVEDATE:";

bool IsEntryLine(const std::string& line) { return !line.empty() && line[0] != '%' && line[0] != '#'; }

// The text form's line of an entry: "?" when delayed, the name, and
// " = description" when there is one.
std::string EntryText(bool delayed, const std::string& name, const std::string& description) {
  std::string line = delayed ? "?" + name : name;
  if (!description.empty()) line += " = " + description;
  return line;
}

std::string RemoveLineBreaks(const std::string& text) {
  return TextTools::ReplaceAll(TextTools::ReplaceAll(text, "\r", ""), "\n", "");
}

// The lines of a file's text: CR LF, LF or a CR alone ends a line (files
// edited on old Macintosh systems end lines with CR only); a final line end
// does not start another line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

// The value of a header line: the text after the tag, at most 255 bytes,
// trimmed.
std::string HeaderValue(const std::string& line, const std::string& tag) {
  std::string value = line.substr(tag.size());
  value.resize(Utf8PrefixLength(value, kHeaderValueLimit));
  return std::string(TextTools::Trim(value));
}

// A whole non-negative decimal number, or 0.
std::uint32_t DecimalOrZero(const std::string& text) {
  if (text.empty() || text.size() > 10) return 0;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value > 0xFFFFFFFFull ? 0 : static_cast<std::uint32_t>(value);
}

}  // namespace

// ---- Entries ----

void DeviceListEntry::SetName(const std::string& text) {
  if (text.size() < kDeviceListEntryNameLimit && databaseId == 0) name_ = text;
}

void DeviceListEntry::SetDescription(const std::string& text) {
  if (text.size() >= kDeviceListEntryDescriptionLimit) return;
  description_ = text;
  keptDescription_.clear();
}

bool DeviceListEntry::IsValid() const {
  if (deleted != 0 || name_.size() < kDeviceListEntryNameMin) return false;
  return preferredType == kNoPreferredDeviceType || !DeviceTypeName(preferredType).empty();
}

std::string DeviceListEntry::EntryLine() const {
  if (!IsValid()) return "";
  return EntryText(delayedCreation != 0, name_,
                   description_.empty() ? keptDescription_ : description_);
}

// ---- The list ----

DeviceListControl::DeviceListControl(std::shared_ptr<FileSystem> fileSystem)
    : fileSystem_(fileSystem ? std::move(fileSystem) : PosixFileSystem()) {
  Clear(false);
}

DeviceListControl::~DeviceListControl() { Clear(true); }

void DeviceListControl::Clear(bool keepHeader) {
  lines_.reset();
  entries_.clear();
  kept_.clear();
  loadNotes_.clear();
  if (!keepHeader) {
    domainTransfer_ = true;
    defaultDeviceType_ = kNoPreferredDeviceType;
    scanDelay_ = 0;
    firstSaveDate_ = DateTime();
    lastSaveDate_ = DateTime();
  }
}

namespace {

std::string JoinPath(const std::string& folder, const std::string& fileName) {
  if (folder.empty()) return fileName;
  if (folder.back() == '/') return folder + fileName;
  return folder + "/" + fileName;
}

}  // namespace

std::string DeviceListControl::FullPath() const { return JoinPath(folder_, fileName_); }

bool DeviceListControl::IsComputerList() const { return fileName_.starts_with("qv2_pc_"); }
bool DeviceListControl::IsNetworkList() const { return fileName_.starts_with("qv2_net_"); }
bool DeviceListControl::IsTextFile() const { return IsComputerList() || IsNetworkList(); }

int DeviceListControl::Load(const std::string& folder, const std::string& fileName) {
  Clear(false);
  lastStatus_ = Status();
  const std::string path = JoinPath(folder, fileName);
  std::error_code ec;
  if (fileName.empty() || !std::filesystem::exists(path, ec)) {
    return Fail(Status(StatusCode::kNotFound, path, "cannot load the device list").WithReason("there is no such file"),
                -2);
  }
  folder_ = folder;
  fileName_ = fileName;
  fullPath_ = path;
  return IsTextFile() ? LoadText() : LoadXml();
}

int DeviceListControl::Save() {
  lastStatus_ = Status();
  SetSavedBy(kDeviceListSavedBy);
  TimeTag now;
  now.SetNow();
  SetLastSaveDate(now.ToDateTime());
  if (firstSaveDate_.Value() == 0) firstSaveDate_ = lastSaveDate_;
  return IsTextFile() ? SaveText() : SaveXml();
}

void DeviceListControl::MakeFileName(const std::string& name) {
  if (IsComputerList()) {
    fileName_ = "qv2_pc_" + name + ".txt";
  } else if (IsNetworkList()) {
    fileName_ = "qv2_net_" + name + ".txt";
  } else {
    fileName_ = name + "_QV.xml";
  }
}

void DeviceListControl::SetFileKind(int kind) {
  if (!IsTextFile() && !fullPath_.empty()) return;
  const std::string name = NameFromFileName();
  fileName_.clear();
  switch (kind) {
    case 0:
      MakeFileName(name);
      if (listName_.empty()) listName_ = name;
      break;
    case 1:
      fileName_ = "qv2_net_" + name + ".txt";
      break;
    case 2:
      fileName_ = "qv2_pc_" + name + ".txt";
      break;
    default:
      break;
  }
}

std::string DeviceListControl::NameFromFileName() const {
  if (fileName_.empty()) return "";
  if (IsTextFile()) {
    const auto parts = TextTools::Split(fileName_, "_");
    if (parts.size() < 3) return "";
    return TextTools::ReplaceAll(parts[2], ".txt", "");
  }
  const auto underscore = fileName_.rfind('_');
  return underscore == std::string::npos ? std::string() : fileName_.substr(0, underscore);
}

std::string DeviceListControl::ListName() const {
  if (!listName_.empty() || !IsTextFile()) return listName_;
  return TextTools::ReplaceAll(TextTools::ReplaceAll(fileName_, ".txt", ""), "qv2_", "");
}

std::string DeviceListControl::BracedListName() const {
  const std::string name = ListName();
  return name.empty() ? std::string() : "{" + name + "}";
}

void DeviceListControl::SetListName(const std::string& name) {
  if (name.size() >= kDeviceListTextLimit) return;
  listName_ = name;
  if (!IsTextFile()) return;
  if (FirstLine().find('=') == std::string::npos) {
    (*lines_)[0] = std::string(kDeviceListMarker) + " = " + name;
  }
}

std::string DeviceListControl::FirstLine() {
  if (!lines_) lines_ = std::make_unique<std::vector<std::string>>();
  if (lines_->empty()) lines_->push_back(kDeviceListMarker);
  return lines_->front();
}

int DeviceListControl::FindHeaderLine(const std::string& tag) {
  FirstLine();
  for (std::size_t i = 0; i < lines_->size(); ++i) {
    if ((*lines_)[i].starts_with(tag)) return static_cast<int>(i);
  }
  return -1;
}

void DeviceListControl::SetHeaderLine(const std::string& tag, const std::string& value) {
  const std::string line = tag + " " + RemoveLineBreaks(value);
  const int index = FindHeaderLine(tag);
  if (index >= 0) {
    (*lines_)[static_cast<std::size_t>(index)] = line;
  } else {
    lines_->insert(lines_->begin() + 1, line);
  }
}

void DeviceListControl::SetDescription(const std::string& text) {
  if (text.size() >= kDeviceListTextLimit) return;
  description_ = text;
  if (IsTextFile()) SetHeaderLine(kTagDescription, text);
}

void DeviceListControl::SetSavedBy(const std::string& text) {
  savedBy_ = text;
  if (IsTextFile()) SetHeaderLine(kTagSavedBy, text);
}

void DeviceListControl::SetLastSaveDate(DateTime value) {
  lastSaveDate_ = value;
  if (IsTextFile()) SetHeaderLine(kTagSaveDate, DeviceListHeaderDateText(value));
}

void DeviceListControl::SetScanDelay(std::uint32_t minutes) {
  if (minutes > kMaxScanDelayMinutes) return;
  scanDelay_ = minutes;
  if (IsTextFile()) SetHeaderLine(kTagDelay, std::to_string(minutes));
}

void DeviceListControl::SetDirectoryIfEmpty(const std::string& folder) {
  if (folder_.empty()) folder_ = folder;
}

DeviceListEntry* DeviceListControl::FindEntry(const std::string& name) const {
  const std::string wanted = TextTools::ToLowerAscii(name);
  for (const auto& entry : entries_) {
    if (entry->deleted == 0 && TextTools::ToLowerAscii(entry->Name()) == wanted) return entry.get();
  }
  return nullptr;
}

DeviceListEntry* DeviceListControl::AddEntry(const std::string& name, const std::string& description, bool delayed,
                                             std::uint8_t preferredType) {
  auto entry = std::make_unique<DeviceListEntry>();
  entry->SetName(name);
  entry->SetDescription(description);
  entry->delayedCreation = delayed ? 1 : 0;
  entry->preferredType = preferredType;
  entries_.push_back(std::move(entry));
  return entries_.back().get();
}

void DeviceListControl::TakeReadEntry(const std::string& where, const std::string& name,
                                      const std::string& description, bool delayed, std::uint8_t preferredType) {
  const std::string at = fileName_ + ", " + where + ": ";
  if (name.size() >= kDeviceListEntryNameLimit) {
    kept_.push_back({name, description, delayed, preferredType});
    loadNotes_.push_back(at + "a device name of " + std::to_string(name.size()) + " bytes, longer than the " +
                         std::to_string(kDeviceListEntryNameLimit - 1) +
                         " a device list keeps, is left out (the file keeps it)");
    return;
  }
  auto entry = std::make_unique<DeviceListEntry>();
  entry->SetName(name);
  entry->delayedCreation = delayed ? 1 : 0;
  entry->preferredType = preferredType;
  if (description.size() >= kDeviceListEntryDescriptionLimit) {
    entry->keptDescription_ = description;
    // A NUL in the name is shown, never written raw into a log line.
    const std::string shown = TextTools::ReplaceAll(name, std::string(1, '\0'), "\\0");
    loadNotes_.push_back(at + "the description of " + shown + ", " + std::to_string(description.size()) +
                         " bytes, longer than the " + std::to_string(kDeviceListEntryDescriptionLimit - 1) +
                         " a device list keeps, is left out (the file keeps it)");
  } else {
    entry->SetDescription(description);
  }
  entries_.push_back(std::move(entry));
}

std::vector<DeviceListEntry*> DeviceListControl::Entries() const {
  std::vector<DeviceListEntry*> result;
  result.reserve(entries_.size());
  for (const auto& entry : entries_) result.push_back(entry.get());
  return result;
}

int DeviceListControl::LoadText() {
  lines_ = std::make_unique<std::vector<std::string>>();
  const auto notAList = [&](const std::string& reason) {
    lines_.reset();
    return Fail(Status(StatusCode::kInvalid, fullPath_, "cannot load the device list").WithReason(reason), 0);
  };
  const auto bytes = ReadListFile("cannot load the device list");
  if (!bytes) {
    lines_.reset();
    return 0;
  }
  if (DetectUtf16(*bytes) != Utf16Kind::kNone) {
    return notAList("it is UTF-16 text; a device list is 8-bit text (UTF-8 or Windows-1252)");
  }
  std::string text = DecodeLegacyText(*bytes);
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  *lines_ = SplitLines(text);
  if (lines_->empty()) return notAList("not a device list: the file is empty");  // "Empty file"
  const std::string marker = TextTools::ToLowerAscii(lines_->front());
  if (!marker.starts_with(kDeviceListMarker2Lower) && !marker.starts_with(kDeviceListMarkerLower)) {
    // "Invalid file format"
    return notAList(std::string("not a device list: its first line is not the marker \"") + kDeviceListMarker + "\"");
  }

  for (std::size_t i = 1; i < lines_->size(); ++i) {
    const std::string& line = (*lines_)[i];
    if (!IsEntryLine(line)) continue;
    const auto parts = TextTools::Split(line, "=");
    std::string name = TextTools::ToLowerAscii(TextTools::Trim(parts[0]));
    const bool delayed = name.starts_with('?');
    if (delayed) name = std::string(TextTools::Trim(std::string_view(name).substr(1)));
    TakeReadEntry("line " + std::to_string(i + 1), name, parts.size() > 1 ? parts[1] : std::string(), delayed,
                  kNoPreferredDeviceType);
  }

  int index = FindHeaderLine(kTagDelay);
  if (index >= 0) scanDelay_ = DecimalOrZero(HeaderValue((*lines_)[static_cast<std::size_t>(index)], kTagDelay));
  index = FindHeaderLine(kTagDescription);
  if (index >= 0) description_ = HeaderValue((*lines_)[static_cast<std::size_t>(index)], kTagDescription);
  index = FindHeaderLine(kTagSavedBy);
  if (index >= 0) savedBy_ = HeaderValue((*lines_)[static_cast<std::size_t>(index)], kTagSavedBy);
  index = FindHeaderLine(kTagSaveDate);
  if (index >= 0) lastSaveDate_ = ParseDeviceListDate(HeaderValue((*lines_)[static_cast<std::size_t>(index)], kTagSaveDate));

  comments_.clear();
  for (const auto& line : *lines_) {
    if (line.starts_with("#")) TextTools::AppendWithSeparator(comments_, line, "\n");
  }
  return static_cast<int>(entries_.size());
}

int DeviceListControl::SaveText() {
  if (!lines_ || fileName_.empty()) return -1;
  std::string out;
  auto writeEntries = [&] {
    for (const auto& entry : entries_) {
      const std::string line = entry->EntryLine();
      if (!line.empty()) out += line + "\r\n";
    }
    for (const KeptEntry& kept : kept_) out += EntryText(kept.delayed, kept.name, kept.description) + "\r\n";
  };
  out += lines_->front() + "\r\n";
  bool entriesWritten = false;
  for (std::size_t i = 1; i < lines_->size(); ++i) {
    const std::string& line = (*lines_)[i];
    if (IsEntryLine(line)) {
      if (!entriesWritten) {
        writeEntries();
        entriesWritten = true;
      }
      continue;
    }
    out += line + "\r\n";
  }
  if (!entriesWritten) writeEntries();
  return WriteListFile(out);
}

int DeviceListControl::Fail(Status status, int code) {
  lastStatus_ = std::move(status);
  return code;
}

std::optional<std::string> DeviceListControl::ReadListFile(const char* what) {
  // The list's name is one part in its folder (the data folder, or beside
  // a database, taken as it stands): a link there or a pipe is refused,
  // never followed or waited on.
  auto bytes = ReadWholeFile(*fileSystem_, fullPath_, kMaxDeviceListFileSize, /*followLinks=*/false);
  if (!bytes) {
    Fail(bytes.GetStatus().Context(what), 0);
    return std::nullopt;
  }
  return std::string(bytes->begin(), bytes->end());
}

int DeviceListControl::WriteListFile(const std::string& bytes) {
  const std::string newPath = FullPath();
  const std::string oldPath = fullPath_;
  const bool samePath = !oldPath.empty() && SameFilePath(oldPath, newPath);
  // Only the list's own file is replaced: under a new name (a rename, a
  // conversion to XML, a new list) an existing file is another list.
  AtomicFileOptions options;
  options.mode = kSharedFileMode;
  options.fileSystem = fileSystem_;
  if (!folder_.empty() && PathBelowFolder(folder_, newPath)) options.beneath = folder_;
  AtomicFile file(newPath, options);
  const AtomicFileStatus status = file.Open() && file.Write(bytes)
                                      ? file.Commit(samePath ? AtomicCommitMode::kReplace : AtomicCommitMode::kNoReplace)
                                      : AtomicFileStatus::kFailed;
  if (status == AtomicFileStatus::kExists) {
    Status exists = Status(StatusCode::kExists, newPath, "cannot save the device list as")
                        .WithReason("a file of that name exists (another list)");
    if (!oldPath.empty()) exists = exists.WithReason(exists.Reason() + "; " + oldPath + " is kept");
    return Fail(exists, -2);
  }
  if (status != AtomicFileStatus::kOk) {
    Status failure = file.Failure();
    if (!oldPath.empty() && !samePath) failure = failure.WithReason(failure.Reason() + "; " + oldPath + " is kept");
    return Fail(failure.Context("cannot save the device list"), -2);
  }
  if (!oldPath.empty() && !samePath) (void)fileSystem_->Remove(oldPath);
  fullPath_ = newPath;
  return 1;
}

std::string DeviceListControl::SaveInfoText() const {
  std::string text;
  if (!savedBy_.empty()) text += "Saved by: " + savedBy_ + "\n";
  if (firstSaveDate_.Value() != 0) text += "First saved: " + DeviceListHeaderDateText(firstSaveDate_) + "\n";
  if (lastSaveDate_.Value() != 0) text += "Last saved: " + DeviceListHeaderDateText(lastSaveDate_) + "\n";
  if (!comments_.empty()) text += "\n\nComments:\n" + comments_;
  return text;
}

// ---- What each form keeps ----

std::string DeviceListEntryRefusal(const std::string& name, const std::string& description, bool textForm) {
  const auto control = [](const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return (u < 0x20 && c != '\t') || u == 0x7F;
    });
  };
  const auto blankEnds = [](const std::string& text) {
    return !text.empty() && (TextTools::Trim(text).size() != text.size());
  };
  if (!textForm) {
    if (name.find('\r') != std::string::npos || description.find('\r') != std::string::npos) {
      return "an XML device list reads a carriage return back as a line feed";
    }
    return {};
  }
  const std::string form = "a legacy text list ";
  if (control(name)) return form + "keeps a device name on one line, without control characters";
  if (blankEnds(name)) return form + "does not keep blanks at the ends of a device name";
  if (name.find('=') != std::string::npos) return form + "reads the text after \"=\" as the description";
  if (name.starts_with('#')) return form + "reads a line beginning with \"#\" as a comment";
  if (name.starts_with('%')) return form + "reads a line beginning with \"%\" as a header";
  if (name.starts_with('?')) return form + "reads a leading \"?\" as \"add the device only once it is found\"";
  if (control(description)) return form + "keeps a description on one line, without control characters";
  if (description.find('=') != std::string::npos) return form + "reads a description only up to an \"=\" in it";
  if (blankEnds(description)) return form + "does not keep blanks at the ends of a description";
  return {};
}

// ---- Dates ----

namespace {

std::string Pad2(int value) {
  char text[8];
  std::snprintf(text, sizeof(text), "%02d", value);
  return text;
}

std::string DatePart(const CivilDateTime& c) {
  char text[16];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d", c.year, c.month, c.day);
  return text;
}

// Reads one run of 1 to `maxDigits` digits at `pos`.
bool ReadNumber(const std::string& text, std::size_t& pos, int maxDigits, int& value) {
  int digits = 0;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < maxDigits) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  return digits > 0;
}

bool ReadTime(const std::string& text, std::size_t& pos, CivilDateTime& c) {
  if (!ReadNumber(text, pos, 2, c.hour) || pos >= text.size() || text[pos] != ':') return false;
  ++pos;
  if (!ReadNumber(text, pos, 2, c.minute)) return false;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!ReadNumber(text, pos, 2, c.second)) return false;
  }
  return true;
}

}  // namespace

std::string DeviceListHeaderDateText(DateTime value) {
  const auto c = value.ToCivil();
  if (!c) return "";
  return DatePart(*c) + " " + Pad2(c->hour) + ":" + Pad2(c->minute);
}

std::string DeviceListXmlDateText(DateTime value) {
  const auto c = value.ToCivil();
  if (!c) return "";
  const std::string time = Pad2(c->hour) + ":" + Pad2(c->minute) + ":" + Pad2(c->second);
  if (value.Value() < 1.0) return time;
  if (value.TimeFraction() == 0.0) return DatePart(*c);
  return DatePart(*c) + " " + time;
}

DateTime ParseDeviceListDate(const std::string& raw) {
  const std::string text(TextTools::Trim(raw));
  CivilDateTime c;
  std::size_t pos = 0;
  // A time alone: the time of day of day 0.
  {
    CivilDateTime t;
    std::size_t p = 0;
    if (ReadTime(text, p, t) && p == text.size()) {
      if (t.hour > 23 || t.minute > 59 || t.second > 59) return DateTime();
      return DateTime((t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0);
    }
  }
  if (!ReadNumber(text, pos, 4, c.year) || pos >= text.size() || text[pos] != '-') return DateTime();
  ++pos;
  if (!ReadNumber(text, pos, 2, c.month) || pos >= text.size() || text[pos] != '-') return DateTime();
  ++pos;
  if (!ReadNumber(text, pos, 2, c.day)) return DateTime();
  if (pos < text.size()) {
    if (text[pos] != ' ') return DateTime();
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (!ReadTime(text, pos, c) || pos != text.size()) return DateTime();
  }
  return DateTime::FromCivil(c).value_or(DateTime());
}

}  // namespace qv
