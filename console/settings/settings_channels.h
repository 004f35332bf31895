// SettingsChannels: everything a settings page reads and writes through,
// and the record of what one Apply did.
//
// A page stores its controls into the in-memory settings (the console's
// ClientSetupData, the model's settings block, the service settings held by
// the model) and then writes them out through the channels here: the
// console settings, commit records, the service settings' "\Commit" subkey,
// files beside the console, orders to the main window. Each channel records
// its outcome in the SettingsApplyResult, so that the frame shows
// "Data saved" only when every write succeeded, and "Not saved: <reason>"
// otherwise. A page that refuses its input (a folder that does not exist)
// calls Refuse before writing anything.
//
// Orders are collected, not posted: the window posts them behind its busy
// token; the setup wizard's hidden instance and qvdiag list them. A page
// asks Posts() before collecting the orders that only a window with a kind
// entry sends.
//
// The settings block's sections go out with a field mark (CommitSection):
// the page's Apply hands the channels the block as the page read it
// (SettingsPage::Load) and the block as the model held it before the page
// stored its controls. A field the page wrote back unchanged from what it
// read is not sent as changed, and the model keeps its own value of it: a
// change another console made meanwhile stays in the engine and here.
// The service settings go the same way: the page hands the channels the
// service settings as it read them, a setting the page stored as it read
// it takes back the value it held when the Apply began, and the "\Commit"
// write carries only the settings that then differ from what this console
// read or last wrote (RegistryServer::WriteChanges).
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/model/commit_field_mark.h"
#include "common/records/engine_data_store.h"
#include "common/settings/service_settings.h"

namespace qv {

class ClientSetupData;
class EngineData;
struct ConsoleServices;

struct SettingsOrder {
  SettingsOrder(int32_t g = 0, int32_t c = 0, int64_t d = 0, std::shared_ptr<void> p = nullptr)
      : group(g), command(c), data(d), payload(std::move(p)) {}
  int32_t group = 0;
  int32_t command = 0;
  int64_t data = 0;
  // The object data points at (a graph for the graph window), owned by the
  // order: released when the order has run or was dropped.
  std::shared_ptr<void> payload;
  bool operator==(const SettingsOrder&) const = default;
};

struct SettingsCommitOutcome {
  std::string kind;
  int count = 1;  // records of the kind written in one go
  int result = 0;
};

struct SettingsApplyResult {
  std::vector<SettingsCommitOutcome> commits;
  // The "\Commit" write's answer; none when it was skipped or not asked for.
  std::optional<int> registry;
  bool registryAsked = false;
  std::vector<SettingsOrder> orders;
  // Files written or removed.
  std::vector<std::filesystem::path> files;
  // Input refused (nothing was written): the text for the box.
  std::string refused;
  // The administrator answered No to the page's question: nothing was
  // written, and nothing is said (no box, no status text).
  bool cancelled = false;
  // The messages shown (boxes), in order.
  std::vector<std::string> messages;
  // A status text a show handler, a button or the timer left (shown: an
  // empty text clears the status bar, as an action's end does).
  std::string status;
  bool statusSticky = false;
  bool statusShown = false;
  // What was not saved, in the order the writes failed.
  std::vector<std::string> failures;

  bool Saved() const { return refused.empty() && !cancelled && failures.empty(); }
  // "Data saved", "Not saved: <first failure>", or empty when refused or
  // cancelled.
  std::string StatusText() const;
};

class SettingsChannels {
 public:
  // `posts`: the window has a kind entry (the hidden instance has none).
  // `services` may be null (no dialogs: qvdiag, the hidden instance).
  SettingsChannels(ClientSetupData& settings, bool posts, ConsoleServices* services = nullptr);

  ClientSetupData& Settings() { return settings_; }
  const ClientSetupData& Settings() const { return settings_; }
  // The mounted model (the settings' own, also when nothing is mounted).
  EngineData& Model();
  ConsoleServices* Services() { return services_; }
  bool Posts() const { return posts_; }

  // Starts a new record (the frame does so before each Apply).
  void Reset() { result_ = {}; }
  const SettingsApplyResult& Result() const { return result_; }

  // Refuses the input: nothing of this Apply is written after it.
  void Refuse(std::string text);
  // The administrator declined the page's question: nothing of this Apply is
  // written after it, and it is no failure (nothing to report).
  void Cancel() { result_.cancelled = true; }
  bool Refused() const { return !result_.refused.empty() || result_.cancelled; }
  // Records a failure of a page's own write.
  void Fail(std::string reason);

  // The console settings (ClientSetupData::SaveSettings, creating the key).
  bool SaveConsole();
  // One commit record (or `count` records of one kind in one block).
  bool Commit(const std::string& kind, const void* data, int length, int count = 1,
              const FieldMark* mark = nullptr);
  // The page's Apply begins: `read` is the settings block as the page read
  // it (null: none, the sections go whole) and `serviceRead` the service
  // settings as it read them (null: none); the model's block and service
  // settings as they stand are kept beside them. EndApply takes back the
  // service settings the page did not change and forgets all.
  void BeginApply(const EngineDataStore* read, const ServiceSettings* serviceRead = nullptr);
  void EndApply();
  // The block as the applying page read it; null outside an Apply.
  const EngineDataStore* ReadBlock() const { return read_; }
  // The field mark of a section of the model's block: the fields that
  // differ from the block as the page read it and as it was when the Apply
  // began. None outside an Apply with a read block.
  std::optional<FieldMark> SectionMark(const EngineSection& section);
  // Commits the section of the model's block with its mark; the model's
  // fields outside the mark go back to what they were when the Apply began.
  bool CommitSection(const EngineSection& section);
  // Within an Apply with the service settings as read: every service
  // setting the page stored as it read it takes back the value it held when
  // the Apply began (another console's change read meanwhile stays).
  void KeepUnchangedServiceSettings();
  // The service settings this console changed to the "\Commit" subkey
  // (after KeepUnchangedServiceSettings); skipped (a failure) while the
  // console may not change the database or the settings were not read.
  bool WriteServiceSettings();
  // A file beside the console, written whole in one step, or removed.
  bool WriteFile(const std::filesystem::path& path, const std::string& contents);
  bool RemoveFile(const std::filesystem::path& path);
  // An order for the main window, sent behind the busy count.
  void Post(int32_t group, int32_t command, int64_t data = 0);
  // An order that carries `payload`, with data pointing at it.
  void PostPayload(int32_t group, int32_t command, std::shared_ptr<void> payload);
  // A message for the administrator (a box with OK where there are
  // dialogs); recorded either way.
  void Message(std::string text, std::string caption = "Error");
  // A status text for the window, as a show handler or a button leaves it.
  void ShowStatus(std::string text, bool sticky = false) {
    result_.status = std::move(text);
    result_.statusSticky = sticky;
    result_.statusShown = true;
  }

 private:
  ClientSetupData& settings_;
  bool posts_;
  ConsoleServices* services_;
  SettingsApplyResult result_;
  const EngineDataStore* read_ = nullptr;
  EngineDataStore applyFrom_{};
  const ServiceSettings* serviceRead_ = nullptr;
  std::optional<ServiceSettings> serviceApplyFrom_;
};

}  // namespace qv
