#include "console/tools/notification_centre.h"

#include <cstring>

#include "common/connectors/mail_address.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_events.h"
#include "common/presentation/model_event_texts.h"
#include "common/settings/service_settings.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tree_node_helpers.h"

namespace qv {

namespace {

constexpr const char* kIgnoredPrefix = "[Ignored] ";
constexpr int kMegabyteShift = 10;
constexpr int kKilobytesPerMegabyte = 1024;

}  // namespace

bool HasOkPattern(const EventObject& event) {
  const auto& data = event.Data();
  return data.size() >= 3 && data[0] == 1 && data[1] == 0 && data[2] != 0;
}

bool IsNotificationShown(const EventObject& event, const NotificationFilter& filter) {
  if (event.HasFlag(kEventFlagHandled) && !filter.showIgnored) return false;
  if (HasOkPattern(event) && !filter.ok) return false;
  if (event.IsSystemNotification() && !filter.system) return false;
  if (event.IsInfoNotification() && !filter.info) return false;
  return true;
}

NotificationCounts NotificationList::Fill(EngineData& model, RowTree& tree, const NotificationFilter& filter) {
  NotificationCounts counts;
  keys_.clear();
  keys_.reserve(model.Events().size());  // rows point at their keys
  tree.HoldUpdates(true);
  tree.Clear();
  for (const auto& event : model.Events()) {
    if (!event || !IsNotificationEvent(*event)) continue;
    const bool ignored = event->HasFlag(kEventFlagHandled);
    if (ignored) ++counts.ignored;
    if (!IsNotificationShown(*event, filter)) continue;
    std::unique_ptr<EventMessage> message = ComposeEventMessage(model, *event);
    if (!message) continue;
    message->LineSeparator = "\r\n";
    const std::string source = (ignored ? kIgnoredPrefix : "") + message->Source;
    const RowId row = AddTreeNode(tree, nullptr, TreeRowTree::kNoRow, source, message->PlainText(),
                                  static_cast<uint16_t>(message->ListNodeFlags()),
                                  static_cast<int16_t>(message->ImageIndex), nullptr);
    keys_.push_back(event->Key());
    if (TreeRowRecord* record = tree.MutableRow(row)) {
      record->id = static_cast<int32_t>(keys_.size() - 1);
      record->record = &keys_.back();  // rows with data sort by their texts
    }
    tree.SetMultiLine(row);
    ++counts.shown;
  }
  tree.HoldUpdates(false);
  return counts;
}

EventObject* NotificationList::EventOfRow(const EngineData& model, const TreeRowRecord* row) const {
  if (row == nullptr || row->id < 0 || static_cast<size_t>(row->id) >= keys_.size()) return nullptr;
  return FindEventByKey(model, keys_[static_cast<size_t>(row->id)]);
}

std::string NotificationList::CountText(const NotificationCounts& counts) {
  return counts.shown == 0 ? "No notifications" : std::to_string(counts.shown) + " notifications";
}

std::string NotificationList::IgnoredText(const NotificationCounts& counts) {
  return counts.ignored == 0 ? "None ignored" : "Ignored: " + std::to_string(counts.ignored);
}

int SetIgnoreMark(ClientSetupData& settings, EventObject& event, bool ignored) {
  const int result = SetEventState(settings.ModelRef(), event, ignored);
  settings.refreshMonitors = true;
  settings.refreshNodes = true;
  return result;
}

std::vector<SourceOrder> SourceOrders(uint32_t source) {
  if ((source & kEventSourceDomain) == 0) return {{1, 4, source}, {2, 4, source}};
  const uint32_t domain = source & kEventSourceIdMask;
  if (domain == 0) return {};
  return {{17, 2, domain}};
}

const std::array<NotificationRow, kNotificationRows>& NotificationRows() {
  static const std::array<NotificationRow, kNotificationRows> rows = {{
      {"Device notifications", 'D', 0x20, false},
      {"User notifications", 'U', 0x40, false},
      {"Domain notifications", 'M', 0x200, false},
      {"System notifications", 'S', 0x80, true},
      {"OK notifications", 'O', 0x100, false},
      {"Task deadlines", 'T', 0x10, false},
  }};
  return rows;
}

uint32_t& TargetWord(EngineDataStore& store, int column) {
  switch (column) {
    case 0:
      return store.informationLogTargets;
    case 1:
      return store.eventFileTargets;
    default:
      return store.mailTargets;
  }
}

uint32_t TargetWord(const EngineDataStore& store, int column) {
  return TargetWord(const_cast<EngineDataStore&>(store), column);
}

NotificationTargets LoadTargets(const EngineDataStore& store) {
  NotificationTargets targets;
  targets.enabled = (store.engineOptions & kEngineOptionNotifications) != 0;
  for (int column = 0; column < kNotificationColumns; ++column) {
    const uint32_t word = TargetWord(store, column);
    for (int row = 0; row < kNotificationRows; ++row) {
      const NotificationRow& r = NotificationRows()[static_cast<size_t>(row)];
      const bool bit = (word & r.bit) != 0;
      targets.boxes[static_cast<size_t>(column)][static_cast<size_t>(row)] =
          (word & kTargetInUse) != 0 && (r.inverted ? !bit : bit);
    }
  }
  return targets;
}

uint32_t TargetWordFromBoxes(uint32_t word, const std::array<bool, kNotificationRows>& boxes) {
  for (int row = 0; row < kNotificationRows; ++row) {
    const NotificationRow& r = NotificationRows()[static_cast<size_t>(row)];
    const bool set = r.inverted ? !boxes[static_cast<size_t>(row)] : boxes[static_cast<size_t>(row)];
    word = set ? (word | r.bit) : (word & ~r.bit);
  }
  return WithTargetInUseBit(word);
}

void ApplyTargets(EngineDataStore& store, const NotificationTargets& targets) {
  store.engineOptions = targets.enabled ? (store.engineOptions | kEngineOptionNotifications)
                                        : (store.engineOptions & ~kEngineOptionNotifications);
  for (int column = 0; column < kNotificationColumns; ++column) {
    uint32_t& word = TargetWord(store, column);
    word = TargetWordFromBoxes(word, targets.boxes[static_cast<size_t>(column)]);
  }
}

int CommitEngineSection(ClientSetupData& settings, const EngineDataStore& before, const EngineDataStore* read) {
  EngineDataStore& store = settings.ModelRef().store;
  const auto after = store.SectionBytes(kEngineSection);
  const auto was = before.SectionBytes(kEngineSection);
  const std::optional<FieldMark> mark =
      read != nullptr ? ComputeFieldMark(kEngineSection.kind, after, {was, read->SectionBytes(kEngineSection)})
                      : ComputeFieldMark(kEngineSection.kind, after, {was});
  const int answer = settings.Commit(std::string(kEngineSection.kind), after.data(), static_cast<int>(after.size()),
                                     mark ? &*mark : nullptr);
  if (mark) {
    std::vector<uint8_t> kept(was.begin(), was.end());
    TakeMarkedFields(*mark, after, kept);
    store.ApplySection(kEngineSection, kept);
  }
  return answer;
}

void LoadThresholds(const ServiceSettings& settings, SystemThresholds& thresholds) {
  thresholds.serviceLog = settings.warningLogSize != 0;
  if (thresholds.serviceLog) thresholds.serviceMb = settings.warningLogSize >> kMegabyteShift;
  thresholds.eventLog = settings.warningEventSize != 0;
  if (thresholds.eventLog) thresholds.eventMb = settings.warningEventSize >> kMegabyteShift;
}

void ApplyThresholds(ServiceSettings& settings, const SystemThresholds& thresholds) {
  settings.warningLogSize = thresholds.serviceLog ? thresholds.serviceMb * kKilobytesPerMegabyte : 0;
  settings.warningEventSize = thresholds.eventLog ? thresholds.eventMb * kKilobytesPerMegabyte : 0;
}

void ApplyChangedThresholds(ServiceSettings& settings, const SystemThresholds& shown,
                            const std::optional<SystemThresholds>& filled) {
  const ServiceSettings before = settings;
  ServiceSettings read = settings;
  if (filled) ApplyThresholds(read, *filled);
  ApplyThresholds(settings, shown);
  if (filled) KeepUnchangedSettings(settings, read, before);
}

std::string MailForwardingRefusal(const std::string& text) {
  if (text.empty()) return {};
  if (text.size() < kMailForwardingMinimum) {
    return "Not saved: the engine forwards notifications only to an address of at least " +
           std::to_string(kMailForwardingMinimum) + " characters";
  }
  const std::vector<std::string> entries = MailAddress::SplitList(text);
  if (entries.empty()) return "Not saved: the forwarding text names no mail address";
  for (const std::string& entry : entries) {
    if (const std::string why = MailAddress::AddressRefusal(entry); !why.empty()) {
      return "Not saved: '" + entry + "' is no mail address, " + why;
    }
  }
  return {};
}

std::string MailServerText(const ServiceSettings& settings) {
  return settings.smtpServer.empty() ? "The mail server is not specified" : "Mail server: " + settings.smtpServer;
}

}  // namespace qv
