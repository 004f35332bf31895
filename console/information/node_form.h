// NodeForm: the controls that the device and the user information windows
// share on their editable pages (description, ignore, monitors and
// responses, the obsolete proposal, the task deadline and the note), with
// the rules both windows follow for them: filling the controls from the
// window's record copy, the deadline's image, the obsolete "Now", the
// room the description has, and writing the controls back into the copy.
//
// Choices that the record does not name select nothing: an assignee that
// no item names (an obsolete user, which the user box does not list)
// selects nothing, and writing back keeps the stored assignee then; only
// "None" clears it.
//
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/base/choice_list.h"
#include "common/base/rtf_document.h"
#include "common/base/time_tag.h"
#include "platform/date_time.h"
#include "platform/status.h"

namespace qv {

class ClientSetupData;
class DynamicData;
class EngineData;

inline constexpr const char* kNoUserChoice = "None";

struct NodeForm {
  bool desAuto = false;  // Des_Auto; Des_Assign is its inverse
  std::string desText;
  bool ignoreDevice = false;
  bool monitorEnable = false;
  bool responseEnable = false;
  bool monitorIsDomain = false;
  bool responseIsDomain = false;
  bool obsoleteDevice = false;
  int obsoleteDays = 0;
  // _Task deadline
  bool isDeadline = false;
  DateTime deadline;
  VectorChoiceList assignTo;
  bool taskMail = false;
  // _Notes
  RtfDocument note;
  bool notesEnabled = false;  // per-device settings are on for the database
  bool noteReadOnly = false;  // the note holds more than the editor shows, or was not read
  std::string noteError;      // why the note file was not read
  bool noteChanged = false;

  // The value of a box's selected item; none without a selection.
  static std::optional<int64_t> Selected(const VectorChoiceList& box);
  // Selects the item with the value; false (nothing changed) when none has it.
  static bool Select(VectorChoiceList& box, int64_t value);

  bool operator==(const NodeForm&) const = default;
};

// Per-device folders are on for the database (engine option bit 15).
bool PerNodeFoldersOn(const EngineData& model);

// A stored date as a date control holds it: none for an unset word.
std::optional<DateTime> StoredDate(TimeTag tag);
// Writes a date control back: nothing when it holds what StoredDate gives
// (so an unset word, or a time of day the control does not show, stays as
// read); none clears the word.
void ApplyStoredDate(TimeTag& tag, const std::optional<DateTime>& date);

// Description and ignore (bit 0 or bit 31) of the record.
void ShowNodeDescription(NodeForm& form, const DynamicData& record);
// Monitors and responses, enabled and inherited.
void ShowNodeMonitoring(NodeForm& form, const DynamicData& record);
// The obsolete-after days; none stored (0, "never") shows the fewest days
// the days box takes, which a tick of the box then stores.
void ShowNodeObsolete(NodeForm& form, const DynamicData& record);
// The deadline (today when none), the user box with "None" first and the
// assignee selected, the task mail.
void ShowNodeDeadline(NodeForm& form, const EngineData& model, const DynamicData& record);
// The note of the record's folder; empty and disabled with folders off.
void ShowNodeNote(NodeForm& form, ClientSetupData& settings, const DynamicData& record);

// How many UTF-16 units the description may take: what the record's field
// holds after the head and its "|".
std::size_t DescriptionRoom(const DynamicData& record);
// What a typed description `text` takes of that room: its units, and one
// more where a "|" in it needs the "|" of an empty head before it to stay
// in the description (a record without a head).
std::size_t DescriptionUse(const DynamicData& record, std::u16string_view text);

// "Now" of the obsolete panel: the days since the last sighting less one
// (1 when never seen), kept within 1..30000.
int ObsoleteNowDays(const DynamicData& record, DateTime now);
inline constexpr int kObsoleteDaysMin = 1;
inline constexpr int kObsoleteDaysMax = 30000;

// DeadlineDateChange: the copy's deadline follows the page at once (the
// next Apply commits it); the image of TaskDeadlineImage: 15 for a date of
// today or later, 17 for one that has passed, 0 without a deadline.
int NodeDeadlineChange(const NodeForm& form, DynamicData& record, DateTime now);

// After the record was read again, the shared controls the user left as
// they were filled (`filled`) take what `fresh` was filled with from the
// record read again; the others keep the user's values
// (console/framework/followed_controls.h). The note is a file of its own,
// read when a page is filled: it stays as it is.
void FollowNodeForm(NodeForm& form, const NodeForm& filled, const NodeForm& fresh);

// What an editing window's pages were last filled with (DeviceSettings,
// UserSettings), and from which record: the measure of what the user
// changed. `fill` fills every page but the note from the window's copy;
// `follow` is the form's Follow function (FollowDeviceForm, FollowUserForm).
template <typename Form>
class FilledForm {
 public:
  // The form as filled from the record `recordId`.
  void Keep(const Form& form, uint32_t recordId) {
    form_ = form;
    recordId_ = recordId;
  }
  // The form as last filled; null before Keep.
  const Form* Get() const { return form_ ? &*form_ : nullptr; }
  // The copy of `recordId` was read again: the controls of `form` still as
  // filled take its values, the others keep the user's; what is kept as
  // filled is then the form filled from the copy (with the note as it was
  // read). A form filled from another record, or never, is filled anew.
  // Answers whether `form` changed.
  template <typename Fill, typename FollowFn>
  bool Follow(Form& form, uint32_t recordId, Fill fill, FollowFn follow) {
    const Form* filled = From(recordId);
    Form fresh = filled != nullptr ? *filled : form;
    fill(fresh);
    const Form before = form;
    if (filled != nullptr) {
      follow(form, *filled, fresh);
    } else {
      form = fresh;
    }
    Keep(fresh, recordId);
    return !(form == before);
  }
  // What Apply writes: `typed` with each control still as filled showing
  // the copy's value now, so that nothing of it is written back; `typed`
  // itself when it was filled from another record, or never.
  template <typename Fill, typename FollowFn>
  Form Changes(const Form& typed, uint32_t recordId, Fill fill, FollowFn follow) const {
    Form form = typed;
    if (const Form* filled = From(recordId)) {
      Form fresh = *filled;
      fill(fresh);
      follow(form, *filled, fresh);
    }
    return form;
  }

 private:
  const Form* From(uint32_t recordId) const { return form_ && recordId_ == recordId ? &*form_ : nullptr; }

  std::optional<Form> form_;
  uint32_t recordId_ = 0;
};

// Writes the shared controls into the copy: description (only "User
// defined" sets its text) and bit 1, ignore, obsolete days (at least
// kObsoleteDaysMin while the box is ticked: 0 would mean never), monitors and
// responses with their inherit bits, deadline, assignee and task mail.
// The description, ignore and deadline are written only where they differ
// from what the record shows: the ignore box stands for bit 0 or bit 31,
// the description box for the part of the text it can hold, the deadline
// box for a word that may be set in more than one way. Answers whether the
// assignee changed.
bool ApplyNodeForm(const NodeForm& form, DynamicData& record);

// The note saved on Apply: only when folders are on, the note changed and
// holds nothing the editor could not show. None when nothing was to save.
std::optional<Status> SaveNodeNote(const NodeForm& form, ClientSetupData& settings, const DynamicData& record);

// A control's value as a script gives it (qvdiag's --set CONTROL=VALUE):
// each setter answers false, changing nothing, for a value the control
// does not take.
class ControlValue {
 public:
  explicit ControlValue(std::string value);
  bool Flag(bool& target) const;  // "0" or "1"
  bool Integer(int& target, long long minimum, long long maximum) const;
  bool Integer(long long& target, long long minimum, long long maximum) const;
  bool Choice(VectorChoiceList& box) const;  // the value of an item
  bool Date(DateTime& target) const;
  bool OptionalDate(std::optional<DateTime>& target) const;  // "" for none
  bool Text(std::string& target) const;

 private:
  std::string value_;
  long long number_ = 0;
  bool isNumber_ = false;
};

// Sets one of the shared controls by its form name (Des_Auto, Des_Text,
// IgnoreDevice, Monitor_Enable, ..., ObsoleteDevice, ObsoleteDays,
// IsDeadline, DeadlineDate, AssignTo, TaskMail); none when the name is not
// one of them, else whether the value was taken.
std::optional<bool> SetNodeFormControl(NodeForm& form, const std::string& name, const ControlValue& value);

}  // namespace qv
