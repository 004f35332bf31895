#include "console/information/node_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "common/records/description_head.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/followed_controls.h"
#include "console/information/device_note.h"
#include "console/lists/selection_boxes.h"

namespace qv {

namespace {

void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

}  // namespace

std::optional<int64_t> NodeForm::Selected(const VectorChoiceList& box) {
  const int index = box.SelectedIndex();
  if (index < 0 || index >= box.Count()) return std::nullopt;
  return box.ValueAt(index);
}

bool NodeForm::Select(VectorChoiceList& box, int64_t value) {
  for (int i = 0; i < box.Count(); ++i) {
    if (box.ValueAt(i) == value) {
      box.SetSelectedIndex(i);
      return true;
    }
  }
  return false;
}

bool PerNodeFoldersOn(const EngineData& model) { return (model.store.engineOptions & kEngineOptionPerNodeFolders) != 0; }

std::optional<DateTime> StoredDate(TimeTag tag) {
  if (!tag.IsSet()) return std::nullopt;
  return tag.Decode();
}

void ApplyStoredDate(TimeTag& tag, const std::optional<DateTime>& date) {
  if (date == StoredDate(tag)) return;
  if (date) {
    tag.Set(*date);
  } else {
    tag = TimeTag();
  }
}

void ShowNodeDescription(NodeForm& form, const DynamicData& record) {
  form.desAuto = (record.flags & kDdAutoDescription) != 0;
  form.desText = record.Description();
  form.ignoreDevice = (record.flags & (kDdIgnore | kDdDeleted)) != 0;
}

void ShowNodeMonitoring(NodeForm& form, const DynamicData& record) {
  form.monitorEnable = (record.optionsA & kDdOptionMonitors) != 0;
  form.responseEnable = (record.optionsB & kDdOptionBResponses) != 0;
  form.monitorIsDomain = (record.flags & kDdInheritMonitors) != 0;
  form.responseIsDomain = (record.flags & kDdInheritResponses) != 0;
}

void ShowNodeObsolete(NodeForm& form, const DynamicData& record) {
  form.obsoleteDevice = record.obsoleteDays != 0;
  // 0 stands for "never": the days box then shows (and a tick stores) the
  // fewest days it takes.
  form.obsoleteDays = record.obsoleteDays != 0 ? record.obsoleteDays : kObsoleteDaysMin;
}

void ShowNodeDeadline(NodeForm& form, const EngineData& model, const DynamicData& record) {
  form.isDeadline = record.taskDeadline.IsSet();
  form.deadline = form.isDeadline ? record.taskDeadline.Decode() : DateTime::Today();
  FillNodeCombo(form.assignTo, model, model.FirstUser(), std::string(kNoUserChoice), record.taskUserId, -1);
  form.taskMail = (record.flags & kDdTaskMessage) != 0;
}

void ShowNodeNote(NodeForm& form, ClientSetupData& settings, const DynamicData& record) {
  form.notesEnabled = PerNodeFoldersOn(*settings.Model());
  form.noteChanged = false;
  form.note = RtfDocument();
  form.noteReadOnly = false;
  form.noteError.clear();
  if (!form.notesEnabled) return;
  LoadedNote loaded = LoadNote(settings.DatabaseScriptPathOrDefault(), settings.NodeFolder(&record));
  form.note = std::move(loaded.document);
  form.noteReadOnly = loaded.readOnly;
  form.noteError = std::move(loaded.error);
}

std::size_t DescriptionRoom(const DynamicData& record) {
  return kDynamicDataDescriptionUnits - DescriptionPrefix(record, u"").size();
}

std::size_t DescriptionUse(const DynamicData& record, std::u16string_view text) {
  return text.size() + DescriptionPrefix(record, text).size() - DescriptionPrefix(record, u"").size();
}

int ObsoleteNowDays(const DynamicData& record, DateTime now) {
  if (!record.lastSeen.IsSet()) return kObsoleteDaysMin;
  const auto days = static_cast<long long>(std::floor(now.Value() - record.lastSeen.Decode().Value()));
  return static_cast<int>(std::clamp<long long>(days - 1, kObsoleteDaysMin, kObsoleteDaysMax));
}

int NodeDeadlineChange(const NodeForm& form, DynamicData& record, DateTime now) {
  ApplyStoredDate(record.taskDeadline, form.isDeadline ? std::optional<DateTime>(form.deadline) : std::nullopt);
  if (!form.isDeadline) return 0;
  return form.deadline.DayNumber() >= now.DayNumber() ? 15 : 17;
}

void FollowNodeForm(NodeForm& form, const NodeForm& filled, const NodeForm& fresh) {
  FollowControls(form, filled, fresh, &NodeForm::desAuto, &NodeForm::desText, &NodeForm::ignoreDevice,
                 &NodeForm::monitorEnable, &NodeForm::responseEnable, &NodeForm::monitorIsDomain,
                 &NodeForm::responseIsDomain, &NodeForm::obsoleteDevice, &NodeForm::obsoleteDays,
                 &NodeForm::isDeadline, &NodeForm::deadline, &NodeForm::assignTo, &NodeForm::taskMail);
}

bool ApplyNodeForm(const NodeForm& form, DynamicData& d) {
  if (!form.desAuto && form.desText != d.Description()) d.SetDescription(form.desText);
  SetBit(d.flags, kDdAutoDescription, form.desAuto);
  if (form.ignoreDevice != ((d.flags & (kDdIgnore | kDdDeleted)) != 0)) SetBit(d.flags, kDdIgnore, form.ignoreDevice);
  d.obsoleteDays =
      form.obsoleteDevice ? static_cast<uint16_t>(std::clamp(form.obsoleteDays, kObsoleteDaysMin, 0xFFFF)) : 0;
  SetBit(d.optionsA, kDdOptionMonitors, form.monitorEnable);
  SetBit(d.optionsB, kDdOptionBResponses, form.responseEnable);
  SetBit(d.flags, kDdInheritMonitors, form.monitorIsDomain);
  SetBit(d.flags, kDdInheritResponses, form.responseIsDomain);
  ApplyStoredDate(d.taskDeadline, form.isDeadline ? std::optional<DateTime>(form.deadline) : std::nullopt);
  const uint32_t assignee = static_cast<uint32_t>(NodeForm::Selected(form.assignTo).value_or(d.taskUserId));
  const bool assigneeChanged = assignee != d.taskUserId;
  d.taskUserId = assignee;
  SetBit(d.flags, kDdTaskMessage, form.taskMail);
  return assigneeChanged;
}

std::optional<Status> SaveNodeNote(const NodeForm& form, ClientSetupData& settings, const DynamicData& record) {
  if (!PerNodeFoldersOn(*settings.Model()) || !form.noteChanged || form.noteReadOnly) return std::nullopt;
  return SaveNote(settings.DatabaseScriptPathOrDefault(), settings.NodeFolder(&record), form.note);
}

ControlValue::ControlValue(std::string value) : value_(std::move(value)) {
  const auto [end, error] = std::from_chars(value_.data(), value_.data() + value_.size(), number_);
  isNumber_ = error == std::errc() && end == value_.data() + value_.size();
}

bool ControlValue::Flag(bool& target) const {
  if (!isNumber_ || (number_ != 0 && number_ != 1)) return false;
  target = number_ == 1;
  return true;
}

bool ControlValue::Integer(long long& target, long long minimum, long long maximum) const {
  if (!isNumber_ || number_ < minimum || number_ > maximum) return false;
  target = number_;
  return true;
}

bool ControlValue::Integer(int& target, long long minimum, long long maximum) const {
  long long wide = 0;
  if (!Integer(wide, minimum, maximum)) return false;
  target = static_cast<int>(wide);
  return true;
}

bool ControlValue::Choice(VectorChoiceList& box) const { return isNumber_ && NodeForm::Select(box, number_); }

bool ControlValue::Date(DateTime& target) const {
  const std::optional<DateTime> parsed = DateTime::Parse(value_);
  if (parsed) target = *parsed;
  return parsed.has_value();
}

bool ControlValue::OptionalDate(std::optional<DateTime>& target) const {
  if (value_.empty()) {
    target.reset();
    return true;
  }
  DateTime date;
  if (!Date(date)) return false;
  target = date;
  return true;
}

bool ControlValue::Text(std::string& target) const {
  target = value_;
  return true;
}

std::optional<bool> SetNodeFormControl(NodeForm& form, const std::string& name, const ControlValue& value) {
  const std::map<std::string, std::function<bool()>> controls = {
      {"Des_Auto", [&] { return value.Flag(form.desAuto); }},
      {"Des_Text", [&] { return value.Text(form.desText); }},
      {"IgnoreDevice", [&] { return value.Flag(form.ignoreDevice); }},
      {"Monitor_Enable", [&] { return value.Flag(form.monitorEnable); }},
      {"Response_Enable", [&] { return value.Flag(form.responseEnable); }},
      {"Monitor_IsDomain", [&] { return value.Flag(form.monitorIsDomain); }},
      {"Response_IsDomain", [&] { return value.Flag(form.responseIsDomain); }},
      {"ObsoleteDevice", [&] { return value.Flag(form.obsoleteDevice); }},
      {"ObsoleteDays", [&] { return value.Integer(form.obsoleteDays, kObsoleteDaysMin, 0xFFFF); }},
      {"IsDeadline", [&] { return value.Flag(form.isDeadline); }},
      {"DeadlineDate", [&] { return value.Date(form.deadline); }},
      {"AssignTo", [&] { return value.Choice(form.assignTo); }},
      {"TaskMail", [&] { return value.Flag(form.taskMail); }},
  };
  const auto found = controls.find(name);
  if (found == controls.end()) return std::nullopt;
  return found->second();
}

}  // namespace qv
