// SettingsPage: one page of the settings window as an object without
// widgets. The window, the setup wizard's hidden instance and qvdiag all
// drive the same objects:
//  - Load fills the page's controls from the in-memory settings and the
//    model (through SettingsChannels), as the page's show handler does;
//  - the controls are values by control name ("CPU_Threads" = "8"), each
//    with what the widget side needs to draw a plain control for it;
//  - Press runs one of the page's buttons ("Detect", "Browse");
//  - Apply stores the controls through the page's channels and the channels
//    record what was written, what failed and which orders leave
//    (SettingsApplyResult). A page is never applied unloaded: Apply on a page
//    that was not loaded writes nothing and says so.
//
// A page belongs to one of three kinds that decide, with the console's
// change permission, whether it is enabled, whether "Apply" shows and
// whether the "Read only" mark is lit (State).
//
// User-interface thread only, like the settings it changes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/records/engine_data_store.h"
#include "common/settings/service_settings.h"

namespace qv {

class ClientSetupData;
class RowTree;
class SettingsChannels;

// How the widget side draws a control that a page does not draw itself.
enum class SettingsControlKind {
  kText,    // an edit: value is the text
  kNumber,  // a spin box: value is a decimal integer within [minimum, maximum]
  kCheck,   // a check box: value "0" or "1"
  kChoice,  // a drop-down list: value is the chosen entry's index in `choices`
  kLabel,   // a read-only text: value is the text
  kList,    // a list: `choices` are its rows, value the selected row's index
            // (empty: none); a press is a double click on the row; drawn as
            // a tree where the page gives its rows as one (`tree`)
  kButton,  // a button: Press(name) runs it; value is empty
  kColour,  // a colour panel: value is the colour as "0x00BBGGRR" in hex
};

struct SettingsControl {
  std::string name;
  std::string caption;
  SettingsControlKind kind = SettingsControlKind::kText;
  std::string value;
  std::vector<std::string> choices;
  // The id each of `choices` stands for (a login's id), where the choices
  // carry one; empty otherwise. The value stays the chosen index.
  std::vector<int64_t> choiceIds;
  // A list's row hints (the tool tip of each of `choices`), where its rows
  // have them; empty otherwise.
  std::vector<std::string> hints;
  // A list drawn as a tree: the page's rows with their levels, fonts, text
  // colours and images, which the page fills again each time it shows; a
  // row's index (the value) counts the rows depth first, as `choices` lists
  // their texts. Shared, so that the view never outlives its rows. Null for
  // a plain list.
  std::shared_ptr<RowTree> tree;
  // The tree's column headers.
  std::vector<std::string> columns;
  int64_t minimum = 0;
  int64_t maximum = 0;
  bool enabled = true;
  bool visible = true;
  // The caption of the framed box the control sits in, with the controls
  // next to it that name the same box; "" for none.
  std::string box;
  // Whether the value is something Apply stores; a choice of which tab shows
  // is not, so choosing one leaves no unapplied change behind.
  bool stored = true;
};

// A note of a page: a label that always shows `text` on a line of its own.
SettingsControl NoteControl(std::string name, std::string text, std::string box = {});

// The two controls most pages are made of.
SettingsControl CheckControl(std::string name, std::string caption, bool checked);
SettingsControl NumberControl(std::string name, std::string caption, int64_t minimum, int64_t maximum, int64_t value);

// A colour value's text ("0xBBFFFF") and back; none for a text that is not
// a colour of at most 24 bits in that form.
std::optional<uint32_t> ParseColour(std::string_view text);
std::string ColourText(uint32_t colour);

// What the frame's rules make of a page.
enum class SettingsPageKind {
  kConsole,      // the console's own settings: always enabled, "Apply" shown, mark
                 // dark
  kService,      // service settings or engine options: enabled exactly when changes
                 // are allowed
  kInformation,  // informs only: enabled, "Apply" hidden
};

struct SettingsPageState {
  bool enabled = true;
  bool applyVisible = true;
  bool readOnlyMark = false;
};

class SettingsPage {
 public:
  SettingsPage(int32_t tag, std::string caption, std::string hint, SettingsPageKind kind);
  virtual ~SettingsPage() = default;
  SettingsPage(const SettingsPage&) = delete;
  SettingsPage& operator=(const SettingsPage&) = delete;

  // The page's own tag (above 1000: placed as the tag less 1000).
  int32_t Tag() const { return tag_; }
  // The caption as the sheet has it: a leading "_" marks a page whose
  // display holds the main window busy.
  const std::string& Caption() const { return caption_; }
  // The caption without any "_", as the content tree and menus show it.
  std::string DisplayCaption() const;
  bool HoldsBusy() const { return !caption_.empty() && caption_.front() == '_'; }
  const std::string& Hint() const { return hint_; }
  SettingsPageKind Kind() const { return kind_; }

  // The frame's page rules for this page; a page with an own rule (an inner
  // page that alone shows "Apply") overrides it.
  virtual SettingsPageState State(const ClientSetupData& settings) const;

  // Fills the controls from the settings; the page counts as loaded after.
  void Load(SettingsChannels& channels);
  // Stores the controls; a page never loaded refuses ("not loaded").
  void Apply(SettingsChannels& channels);
  bool Loaded() const { return loaded_; }
  // Whether a control that Apply stores (a text, number, check, choice or
  // colour) holds another value than when the page was last loaded or
  // saved by Apply, or the page holds another change Apply would store
  // (EditedBesideControls).
  bool Edited() const;

  // The parameter of an order that selects the page (the field chooser's
  // column set); taken before the page shows.
  virtual void Select(int64_t parameter) { (void)parameter; }

  // The window's 1000-ms timer while the page is active (a page that shows
  // a changing state refreshes it here).
  virtual void Tick(SettingsChannels& channels) { (void)channels; }

  // The console took over a new model (data changed): a page that holds
  // rows read from the model renews them; what the user typed stays.
  virtual void ModelTakenOver(SettingsChannels& channels) { (void)channels; }

  // Runs a button of the page; false when the page has no such button.
  virtual bool Press(std::string_view button, SettingsChannels& channels);

  const std::vector<SettingsControl>& Controls() const { return controls_; }
  // The control of that name; null when the page has none.
  const SettingsControl* Control(std::string_view name) const;
  // The control's value; empty when the page has no such control.
  std::string Value(std::string_view name) const;
  // Sets a control's value as a user would; false when the page has no such
  // control, the control takes no input or the value does not fit it (a
  // number out of range or not a number, a check other than 0/1, a choice
  // or list row out of range). A page may react to the change at once (Changed), for
  // which it is handed the channels when there are any.
  bool Set(std::string_view name, const std::string& value, SettingsChannels* channels = nullptr);

 protected:
  virtual void DoLoad(SettingsChannels& channels) = 0;
  virtual void DoApply(SettingsChannels& channels) = 0;
  // A control's value changed through Set (a click on a box reacts at once).
  virtual void Changed(const SettingsControl& control, SettingsChannels* channels);
  // A change that no stored control holds (a list's rows added or removed
  // by its buttons) and that the next Apply would store; none by default.
  virtual bool EditedBesideControls() const { return false; }

  // Adds a control at the end (names are unique within a page).
  SettingsControl& Add(SettingsControl control);
  // The control of that name, which the page added.
  SettingsControl& At(std::string_view name);
  // Typed access to the page's own controls.
  bool Checked(std::string_view name) const;
  int64_t Number(std::string_view name) const;
  void SetChecked(std::string_view name, bool checked);
  void SetNumber(std::string_view name, int64_t number);
  void SetText(std::string_view name, std::string text);

 private:
  // Notes the stored controls' values as they are now (loaded or saved).
  void KeepValues();
  // Notes the model's settings block and service settings as they are now.
  void KeepReadSettings(SettingsChannels& channels);

  int32_t tag_;
  std::string caption_;
  std::string hint_;
  SettingsPageKind kind_;
  bool loaded_ = false;
  std::vector<SettingsControl> controls_;
  // The stored controls' values as loaded or saved, by name.
  std::vector<std::pair<std::string, std::string>> savedValues_;
  // The model's settings block as the page was loaded or saved: the
  // settings sections the page commits mark only what changed since.
  EngineDataStore readBlock_{};
  // The service settings as the page was loaded or saved (none without
  // them): the "\Commit" write carries only what the page changed since.
  std::optional<ServiceSettings> serviceRead_;
};

}  // namespace qv
