// The notification centre's rules, without widgets: which events of the
// model are notifications and which of them the filters show, the list's
// rows (keyed by the event's identity, never by its address), the ignore
// mark, and the three setting pages (notification targets in the engine's
// settings block, mail forwarding and the size thresholds in the service
// settings) with how each page is applied.
//
// A notification is an event whose flag word has bit 3 set, whose kind is
// 191 or whose monitor id is 0; its ignore mark is flag bit 29.
//
// Rows hold an index into the list's keys (TreeRowRecord::id); an action on
// a row finds its event again by key in the current model, so that after
// the console took over a new model a row acts on its own event or on
// nothing.
//
// One thread (the user-interface thread), like the model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/records/engine_data_store.h"
#include "common/records/event_object.h"
#include "console/framework/row_tree.h"
#include "console/tools/service_settings_access.h"

namespace qv {

class ClientSetupData;
class EngineData;
struct ServiceSettings;

struct NotificationFilter {
  bool ok = true;            // "OK notifications"
  bool system = true;        // "System notifications"
  bool info = true;          // "Informational notifications"
  bool showIgnored = false;  // "Show ignored"
};

struct NotificationCounts {
  int shown = 0;
  int ignored = 0;  // every ignored notification, shown or not
};

// Data values 1, 0 and a non-zero third (at least three values).
bool HasOkPattern(const EventObject& event);
bool IsNotificationShown(const EventObject& event, const NotificationFilter& filter);

// The rows of the Overview list and the keys they stand for.
class NotificationList {
 public:
  // Rebuilds `tree` from the model's event list in list order: caption the
  // source ("[Ignored] " in front of an ignored one), second text the plain
  // text with "\r\n" between lines; multi-line rows.
  NotificationCounts Fill(EngineData& model, RowTree& tree, const NotificationFilter& filter);
  // The event a row stands for in `model`; null when the row has no key or
  // its event is no longer in the model's list.
  EventObject* EventOfRow(const EngineData& model, const TreeRowRecord* row) const;
  const std::vector<EventKey>& Keys() const { return keys_; }

  static std::string CountText(const NotificationCounts& counts);    // panel 0
  static std::string IgnoredText(const NotificationCounts& counts);  // panel 1

 private:
  std::vector<EventKey> keys_;
};

// Sets or clears the ignore mark of the event through SetEventState (which
// commits "EventState") and asks the main window to rebuild its monitor and
// node views. Answers SetEventState's answer.
int SetIgnoreMark(ClientSetupData& settings, EventObject& event, bool ignored);

// What a double click on a notification of source `source` opens: the
// order's group, command and data; group 0 for nothing (the domain 0).
struct SourceOrder {
  int32_t group = 0;
  int32_t command = 0;
  uint32_t data = 0;
};
std::vector<SourceOrder> SourceOrders(uint32_t source);

// ---- Setup page ----
inline constexpr int kNotificationRows = 6;
inline constexpr int kNotificationColumns = 3;  // information log, event file, mail
struct NotificationRow {
  const char* caption;
  char letter;  // qvdiag's row letter
  uint32_t bit;
  bool inverted;  // the box is checked while the bit is clear
};
const std::array<NotificationRow, kNotificationRows>& NotificationRows();

struct NotificationTargets {
  bool enabled = false;
  // [column][row], columns in the grid's order.
  std::array<std::array<bool, kNotificationRows>, kNotificationColumns> boxes{};

  bool operator==(const NotificationTargets&) const = default;
};
// The mask word of a column (0 information log, 1 event file, 2 mail).
uint32_t& TargetWord(EngineDataStore& store, int column);
uint32_t TargetWord(const EngineDataStore& store, int column);
NotificationTargets LoadTargets(const EngineDataStore& store);
// A column's word from its boxes, other bits kept, bit 0x02 recomputed.
uint32_t TargetWordFromBoxes(uint32_t word, const std::array<bool, kNotificationRows>& boxes);
// Writes the option bit and the three words into the block.
void ApplyTargets(EngineDataStore& store, const NotificationTargets& targets);
// Commits the engine section ("_Engine", bytes 8 to 71 of the block) of the
// model's block, marked with the bits and fields that differ from `before`
// (the block before the change was stored) and from `read` (the block with
// the boxes as the window filled them; none when they were filled from
// `before`); the model's other fields go back to `before`.
int CommitEngineSection(ClientSetupData& settings, const EngineDataStore& before,
                        const EngineDataStore* read = nullptr);

// ---- Mail forwarding and System notifications pages ----
struct SystemThresholds {
  bool serviceLog = false;
  int serviceMb = 3;
  bool eventLog = false;
  int eventMb = 3;

  bool operator==(const SystemThresholds&) const = default;
};
// Each box from its threshold; a spin value only from a threshold not 0.
void LoadThresholds(const ServiceSettings& settings, SystemThresholds& thresholds);
void ApplyThresholds(ServiceSettings& settings, const SystemThresholds& thresholds);
// The page's Apply: stores only the thresholds the user changed, `shown`
// against `filled` (the page as it was filled or last applied); a threshold
// left as filled keeps what `settings` holds now, so another console's
// change read since is not put back. Without `filled` all are stored.
void ApplyChangedThresholds(ServiceSettings& settings, const SystemThresholds& shown,
                            const std::optional<SystemThresholds>& filled);
// "Mail server: <server>" or "The mail server is not specified".
std::string MailServerText(const ServiceSettings& settings);
// The engine forwards notifications only to a text of at least this many
// characters.
inline constexpr std::size_t kMailForwardingMinimum = 6;
// Why "Mail forwarding" cannot be saved as typed: a text the engine would
// never mail to (shorter than kMailForwardingMinimum, no address in it, or
// an entry that is no mail address), said in one sentence; empty when the
// text may be stored. An empty text switches forwarding off and is stored.
std::string MailForwardingRefusal(const std::string& text);


}  // namespace qv
