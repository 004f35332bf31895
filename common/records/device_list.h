// Device lists: named sets of machines that the administrator keeps in files
// beside the database, which the engine adds to the database as devices.
//
// DeviceListControl holds one list and its file; DeviceListEntry one machine.
// A list lives in one file of three kinds, told apart by the file name: a
// computer list "qv2_pc_<name>.txt" or a network list "qv2_net_<name>.txt" in
// the line-based text form, or an XML list "<name>_QV.xml" (the XML reader
// and writer are in device_list_xml.cpp). The text form keeps the lines of
// the loaded file and writes them back in place: header lines, comments and
// unknown lines survive a save, and only the entry lines are rewritten. Both
// forms are described in docs/device_lists.md.
//
// Text files are read with CR LF, LF or CR line ends, as UTF-8 when valid and
// otherwise as Windows-1252, and written as UTF-8 with CR LF; a UTF-16 file
// is refused as such. Files are read and written through a FileSystem (the
// real one unless a test hands in a double): a named pipe or a device in
// place of a list is refused at once instead of hanging the reader, and a
// symbolic link at the list's name (or, below the list's folder, on the
// way) is refused, never followed: a link planted there cannot make the
// reader take another file, of another account, as a list. A save
// never loses a list: the new file is written beside the old one and renamed
// into place (platform/atomic_file.h, group-shared 0660 whatever the umask);
// a save under a new name (a rename, a conversion to XML, a new list) never
// replaces an existing file, and the file at the previous path is removed
// only after the new one is in place. Dates are read and written with
// explicit formats; nothing process-wide changes.
//
// What a list cannot keep is never dropped in silence. An entry of the
// file whose name is 128 bytes or more is no entry of the list (nothing
// scans it, no window shows it), and a description of 160 bytes or more is
// not the entry's; each is said in LoadNotes, with its line (text form) or
// its place among the devices (XML form), and a save of the list writes it
// back as it was read, so that a list edited here loses nothing its author
// typed.
//
// Load and Save answer the integer codes of the list's contract; LastStatus
// says why the last one failed. A list object has no lock: one thread uses it
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace pugi {
class xml_node;
}

namespace qv {

inline constexpr std::uint8_t kNoPreferredDeviceType = 255;
inline constexpr std::uint32_t kMaxScanDelayMinutes = 1440;

// The marker lines of the text form.
inline constexpr const char* kDeviceListMarker = "[Quorvantis device List]";
inline constexpr const char* kDeviceListMarkerLower = "[quorvantis device list]";
inline constexpr const char* kDeviceListMarker2Lower = "[quorvantis device list 2]";
inline constexpr const char* kDeviceListSavedBy = "Quorvantis Pro";

// The largest device-list file that is read (some 100 bytes a machine).
inline constexpr std::uint64_t kMaxDeviceListFileSize = 256ull * 1024 * 1024;

// What a list keeps, in bytes of UTF-8: an entry's name takes at least 3
// and fewer than 128, its description fewer than 160; the list's name and
// description fewer than 63. A longer text is not taken, and an entry of a
// shorter name is not written.
inline constexpr std::size_t kDeviceListEntryNameMin = 3;
inline constexpr std::size_t kDeviceListEntryNameLimit = 128;
inline constexpr std::size_t kDeviceListEntryDescriptionLimit = 160;
inline constexpr std::size_t kDeviceListTextLimit = 63;

class DeviceListEntry {
 public:
  std::uint8_t deleted = 0;          // skipped by every lookup, never written
  std::uint8_t delayedCreation = 1;  // add the device only once it is found
  std::uint32_t databaseId = 0;      // the device record of the same name; locks the name
  std::uint8_t preferredType = kNoPreferredDeviceType;

  DeviceListEntry() = default;

  const std::string& Name() const { return name_; }
  const std::string& Description() const { return description_; }
  // Taken only when shorter than 128 bytes and the entry has no database id.
  void SetName(const std::string& text);
  // Taken only when shorter than 160 bytes.
  void SetDescription(const std::string& text);
  // Not deleted, a name of 3 or more bytes, no preferred type or a named one.
  bool IsValid() const;
  // "?name = description" in the text form; "" for an invalid entry.
  std::string EntryLine() const;
  // Adds the "Device" element of a valid entry under `devicesElement` and
  // answers 1; an invalid entry adds nothing and answers -1.
  int WriteXml(pugi::xml_node& devicesElement) const;

 private:
  friend class DeviceListControl;

  std::string description_;
  std::string name_;
  // The description the file held that the list could not take (160 bytes
  // or more): written back as it stood until a description is set.
  std::string keptDescription_;
};

class DeviceListControl {
 public:
  // `fileSystem` null: the real one.
  explicit DeviceListControl(std::shared_ptr<FileSystem> fileSystem = nullptr);
  ~DeviceListControl();
  DeviceListControl(const DeviceListControl&) = delete;
  DeviceListControl& operator=(const DeviceListControl&) = delete;

  // Frees the lines and the entries (those kept aside and the load notes
  // too); unless keepHeader, also resets domain transfer, the default device
  // type, the scan delay and both dates. The texts stay.
  void Clear(bool keepHeader);

  // Loads "folder/fileName": -2 when there is no such file (folder, file name
  // and full path then stay as they were); otherwise the text load's or the
  // XML load's answer.
  int Load(const std::string& folder, const std::string& fileName);
  // Stamps saved-by and the save dates, then writes the list's form: 1
  // saved; -1 without a file name (or, for a text list, without lines); -2
  // when the file cannot be written or the list's path changed and a file of
  // the new name exists (both files then stay as they were). On -2 the file
  // at the previous path is whole; only when the folder's final flush failed
  // is the new file in place beside it.
  int Save();
  // Why the last Load or Save did not succeed (ok after a success): the
  // file's path and the reason, for example "it is UTF-16 text".
  const Status& LastStatus() const { return lastStatus_; }
  // What the last Load read but could not take, one text each, beginning
  // with the file's name and the line or device: "qv2_pc_lab.txt, line 7:
  // a device name of 130 bytes, longer than the 127 a device list keeps, is
  // left out (the file keeps it)". Empty when everything was taken.
  const std::vector<std::string>& LoadNotes() const { return loadNotes_; }

  // The folder with "/" added when it has none, then the file name; the file
  // name alone when no folder is set.
  std::string FullPath() const;
  // The path of the last load or save; empty before either.
  const std::string& StoredFullPath() const { return fullPath_; }

  bool IsComputerList() const;
  bool IsNetworkList() const;
  bool IsTextFile() const;

  // The file name for a list name, keeping the current kind.
  void MakeFileName(const std::string& name);
  // 0 XML, 1 network list, 2 computer list; only for a text list or a list
  // never loaded or saved. The next save removes the file of the old name.
  void SetFileKind(int kind);
  std::string NameFromFileName() const;
  std::string ListName() const;
  std::string BracedListName() const;
  void SetListName(const std::string& name);

  // The marker line, creating the lines (and the marker) when needed.
  std::string FirstLine();
  // The index of the first line beginning with the tag (case-sensitive), or
  // -1; creates the lines like FirstLine.
  int FindHeaderLine(const std::string& tag);

  const std::string& Description() const { return description_; }
  void SetDescription(const std::string& text);  // ignored at 63 bytes or more
  const std::string& SavedBy() const { return savedBy_; }
  void SetSavedBy(const std::string& text);
  DateTime LastSaveDate() const { return lastSaveDate_; }
  void SetLastSaveDate(DateTime value);
  DateTime FirstSaveDate() const { return firstSaveDate_; }
  void SetFirstSaveDate(DateTime value) { firstSaveDate_ = value; }
  std::uint32_t ScanDelay() const { return scanDelay_; }
  void SetScanDelay(std::uint32_t minutes);  // ignored above 1440
  const std::string& Comments() const { return comments_; }
  void SetComments(const std::string& text) { comments_ = text; }
  bool DomainTransfer() const { return domainTransfer_; }
  void SetDomainTransfer(bool on) { domainTransfer_ = on; }
  std::uint8_t DefaultDeviceType() const { return defaultDeviceType_; }
  void SetDefaultDeviceType(std::uint8_t type) { defaultDeviceType_ = type; }
  const std::string& FileName() const { return fileName_; }
  const std::string& Folder() const { return folder_; }
  void SetDirectoryIfEmpty(const std::string& folder);

  // The first entry, not deleted, whose name equals `name` ignoring ASCII case.
  DeviceListEntry* FindEntry(const std::string& name) const;
  // Appends a new entry (owned by the list) and answers it.
  DeviceListEntry* AddEntry(const std::string& name, const std::string& description, bool delayed,
                            std::uint8_t preferredType);
  std::size_t EntryCount() const { return entries_.size(); }
  std::vector<DeviceListEntry*> Entries() const;

  // The lines of a text list; null for an XML list or a new list.
  const std::vector<std::string>* Lines() const { return lines_.get(); }

  // The text form: the answer is the number of entries read (0 for an empty
  // file, a wrong marker line or a read failure, and the lines are dropped).
  int LoadText();
  int SaveText();
  std::string SaveInfoText() const;

  // The XML form (device_list_xml.cpp).
  int WriteDevicesXml(pugi::xml_node& devicesElement) const;
  int WriteHeadXml(pugi::xml_node& headElement) const;
  int SaveXml();
  int LoadXml();
  int LoadDevicesXml(const pugi::xml_node& devicesElement);

 private:
  void SetHeaderLine(const std::string& tag, const std::string& value);
  // Publishes `bytes` at FullPath() (replacing only the file the list was
  // loaded from or last saved to) and removes the file at the previous path
  // afterwards.
  int WriteListFile(const std::string& bytes);
  // Reads the file at the stored full path whole; nullopt (with LastStatus)
  // when it cannot be read.
  std::optional<std::string> ReadListFile(const char* what);
  int Fail(Status status, int code);
  // Takes an entry read from the file (`where`: "line 7", "device 3"):
  // one whose name the list cannot keep is kept aside, one whose
  // description it cannot keep goes without it; either is noted.
  void TakeReadEntry(const std::string& where, const std::string& name, const std::string& description, bool delayed,
                     std::uint8_t preferredType);

  // An entry of the file whose name the list cannot keep: no entry of the
  // list, written back as read.
  struct KeptEntry {
    std::string name;
    std::string description;
    bool delayed = true;
    std::uint8_t preferredType = kNoPreferredDeviceType;
  };

  std::uint32_t scanDelay_ = 0;
  DateTime firstSaveDate_;
  DateTime lastSaveDate_;
  std::string fullPath_;
  std::string listName_;
  std::string description_;
  std::string comments_;
  std::string savedBy_;
  std::string fileName_;
  std::string folder_;
  std::vector<std::unique_ptr<DeviceListEntry>> entries_;
  std::vector<KeptEntry> kept_;
  std::vector<std::string> loadNotes_;
  std::unique_ptr<std::vector<std::string>> lines_;
  bool domainTransfer_ = true;
  std::uint8_t defaultDeviceType_ = kNoPreferredDeviceType;
  std::shared_ptr<FileSystem> fileSystem_;
  Status lastStatus_;
};

// Why a list of the text form (`textForm`) or the XML form cannot keep an
// entry of this name and description as they stand ("" when it can): a
// text line reads a name with "=" as name and description, one beginning
// with "#" as a comment, "%" as a header and "?" as a device added once
// found; it takes a description up to a second "=", and trims blanks at the
// ends of both; a line break ends the entry. The XML form keeps all of that
// but a carriage return, which it reads back as a line feed. Lengths are
// left to the callers (kDeviceListEntryNameLimit and the like).
std::string DeviceListEntryRefusal(const std::string& name, const std::string& description, bool textForm);

// Date-time texts of device lists: "yyyy-mm-dd hh:nn" (text headers),
// "yyyy-mm-dd hh:nn:ss" with a time of day, "yyyy-mm-dd" for a whole day and
// "hh:nn:ss" below 1 (XML). The reader takes a year-month-day date with "-"
// separators, optionally followed by a blank and hours:minutes[:seconds], or
// a time alone; anything else reads as 0.
std::string DeviceListHeaderDateText(DateTime value);
std::string DeviceListXmlDateText(DateTime value);
DateTime ParseDeviceListDate(const std::string& text);

}  // namespace qv
