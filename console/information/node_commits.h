// NodeCommits: how the device information window sends a change of its
// device copy. Every change leaves as commit records through
// ClientSetupData::Commit ("DD_Values", "DD_Values2", "DD_SLA",
// "DD_Monitor", "Merge"; payloads from commit_record.h) and is then written
// over the model's record (DynamicData assignment keeps the model's chain
// link), so the console shows it before the engine has applied it.
//
// Each record carries the field mark of what the window changed: the
// fields of the copy that differ both from the window's baseline (the
// record as the window read it) and from the model's record as it stands
// (commit_field_mark.h). A field the user did not touch therefore never
// overwrites what another console changed meanwhile, in the engine and in
// the model, which takes the marked fields only; the copy and the baseline
// then take the model's record.
//
// Every commit's answer is examined. When "DD_Values" (or "DD_Monitor") was
// not written, nothing further is sent, the model and its pairings stay as
// they were and the copy keeps the edits, so the user can try again; a
// failure of "DD_Values2" or "DD_SLA" is reported too. The box
// "Write failure!: <code>" shows for -1 (read-only mount), -4 (refused by
// the write-access list) and -5 (the database moved away, replaced or
// damaged), followed by the reason the model reported, which the window
// takes so that it is said once (ClientSetupData::TakeCommitRefusalReason);
// -2 and -3 have already been reported with their reason by the model's
// error reporter, which the main window shows.
//
// Changing handlers (type, domain, lock, delete, merge) ask through the
// MessageBoxService; the merge dialog and the selection dialog are
// choosers handed in by the window, so scripts and tests drive them too.
// The texts that differ between a device and a user (the status after a
// commit, the delete question) come from the window's NodeCommitTexts.
//
// User-interface thread only; the window's information object (and so the
// copy) outlives it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/model/commit_field_mark.h"
#include "console/framework/send_check.h"

namespace qv {

class ClientSetupData;
class DeviceInformation;
class DynamicData;
struct DynamicDataImage;
class EngineData;
class MessageBoxService;
class UserInformation;

inline constexpr const char* kDeviceSettingsUpdated = "Device settings updated";
inline constexpr const char* kUserSettingsUpdated = "User settings updated";
inline constexpr const char* kWriteFailure = "Write failure!: ";

// What the commits say for the kind of record they send.
struct NodeCommitTexts {
  const char* updated;         // the status after a commit was written
  const char* deleteQuestion;  // asked before "Delete"
};
inline constexpr NodeCommitTexts kDeviceCommitTexts = {
    kDeviceSettingsUpdated,
    "Do you really want to delete this device?\n\nAll records and audit information will be lost permanently."};
inline constexpr NodeCommitTexts kUserCommitTexts = {
    kUserSettingsUpdated,
    "Do you really want to delete this user?\n\nAll records and references to the user will be lost permanently."};

// What one CommitValues did.
struct NodeCommitOutcome {
  int values = 0;      // answer of the (first) "DD_Values"
  int values2 = 0;     // "DD_Values2"; 0 when not sent
  int sla = 0;         // "DD_SLA"; 0 when not sent
  int domainMove = 0;  // the second "DD_Values" with the domain marker; 0 when not sent
  bool modelUpdated = false;
  // Whether every record sent was written.
  bool Written() const { return values > 0 && values2 >= 0 && sla >= 0 && domainMove >= 0; }
};

// What a menu handler did to the window.
enum class NodeEditResult {
  kNothing,     // cancelled, or nothing to do
  kCommitted,   // the change was sent and shown
  kFailed,      // a commit failed; the window stays as it was
  kClose,       // committed; the window closes (delete, merge)
};

class NodeCommits {
 public:
  // The merge dialog: the id of the record chosen to merge with this one,
  // none when cancelled.
  using MergeChooser = std::function<std::optional<uint32_t>(uint32_t recordId)>;

  // baseline: the record as the window read it; without one every record
  // goes whole (no field mark).
  NodeCommits(ClientSetupData& settings, DynamicData& copy, MessageBoxService* messages, const NodeCommitTexts& texts,
              DynamicData* baseline = nullptr)
      : settings_(settings), copy_(copy), baseline_(baseline), messages_(messages), texts_(texts) {}
  NodeCommits(DeviceInformation& window, MessageBoxService* messages);
  NodeCommits(UserInformation& window, MessageBoxService* messages);

  DynamicData& Copy() const { return copy_; }
  ClientSetupData& Settings() const { return settings_; }
  EngineData& Model() const;

  // Sends "DD_Values" (with full also "DD_Values2", and "DD_SLA" unless
  // noSla); unless commitOnly, and only when every record was written,
  // writes the copy over the model's record. A copy whose domain differs
  // from the model record's carries the domain marker (kind 3, the id's
  // 16-bit pattern) in a second "DD_Values".
  NodeCommitOutcome CommitValues(bool commitOnly, bool full, bool noSla = false);
  // "Email" with the model's address entry of the record, made to hold
  // `address` (an empty one deletes it; the entry is then cleared in the
  // model). A non-empty address equal to the one the domain gives stores
  // and sends nothing (answer 0). The commit's answer.
  int CommitMailAddress(const std::string& address);
  // "DD_Monitor" from the copy; the model's record takes the two id lists
  // only when it was written. The commit's answer.
  int CommitMonitorLists();

  // "Device type": confirms, sets the type marker and commits.
  NodeEditResult ChangeDeviceType(int type, const std::string& typeName);
  // "Change domain": asks, takes the domain id and commits (the domain
  // marker follows in a second "DD_Values").
  NodeEditResult ChangeDomain(int16_t domainId);
  // "Lock to domain": bit 21 takes the item's state.
  NodeEditResult LockToDomain(bool locked);
  // "Delete": confirms, sets bit 31 and sends "DD_Values" alone.
  NodeEditResult Delete();
  // "Merge": the chooser picks the other record; "Merge" is committed.
  NodeEditResult Merge(const MergeChooser& chooser);

  // Told of every record sent: its kind, payload length and the answer.
  using Observer = std::function<void(const std::string& kind, int length, int result)>;
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

  // Says whether the window that sends was closed. A change asked about
  // (a confirmation, the merge chooser) is sent only when, after the
  // question, the window is still open and the console may still send to
  // the same mount (SendCheck); else nothing is sent, the result is
  // kFailed and StatusText says why.
  void SetWindowClosed(std::function<bool()> closed) { windowClosed_ = std::move(closed); }
  // A check of whether the window may still send, made before a question
  // is put (SendCheck); Refused takes its answer after it, keeping the
  // reason as the status text.
  SendCheck Check() const;
  bool Refused(const SendCheck& check);

  // The status text of the last commit: the texts' `updated` or the
  // failure or refusal; empty before any.
  const std::string& StatusText() const { return status_; }
  // A commit that failed: "Write failure!: <code>" as the status text, and
  // the failure box for codes the error reporter does not cover.
  void ReportFailure(int code);

 private:
  template <std::size_t N>
  int Send(std::string_view kind, const std::array<std::uint8_t, N>& payload, const FieldMark* mark = nullptr);
  // The field mark of the copy's payload of `kind` (cut by `cut`) against
  // the baseline and the model's record `current`; none without a baseline.
  template <std::size_t N>
  std::optional<FieldMark> MarkOf(std::string_view kind, std::array<std::uint8_t, N> (*cut)(const DynamicDataImage&),
                                  const DynamicData* current) const;
  NodeEditResult Result(const NodeCommitOutcome& outcome) const {
    return outcome.Written() ? NodeEditResult::kCommitted : NodeEditResult::kFailed;
  }

  ClientSetupData& settings_;
  DynamicData& copy_;
  DynamicData* baseline_;
  MessageBoxService* messages_;
  NodeCommitTexts texts_;
  Observer observer_;
  std::function<bool()> windowClosed_;
  std::string status_;
};

}  // namespace qv
