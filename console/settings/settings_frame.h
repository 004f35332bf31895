// SettingsFrame: the settings window without widgets. It holds the page
// objects, builds the content tree (four groups, the pages in sheet order)
// and the group menus (alphabetical), selects pages by tag, keeps the
// status text with its 5-second sticky rule, and runs Apply on the active
// page only, turning the outcome into the status text: "Data saved" only
// when every write succeeded, "Not saved: <reason>" otherwise, nothing
// after a refusal (the window shows the refusal in a box).
//
// Orders that pages leave (a page's show, a click, Apply) collect here;
// the window posts them behind its busy token (TakeOrders). The frame of
// the setup wizard's hidden instance has no kind entry and collects none of
// the orders that only a window sends.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/settings/settings_channels.h"
#include "console/settings/settings_page.h"
#include "platform/date_time.h"

namespace qv {

class Clock;
class ClientSetupData;
struct ConsoleServices;

struct SettingsContentEntry {
  int32_t tag = 0;  // the page's own tag
  int page = -1;    // index into Pages()
  std::string caption;
  std::string hint;
  bool disabled = false;
};

struct SettingsContentGroup {
  std::string caption;
  std::vector<SettingsContentEntry> entries;
};

class SettingsFrame {
 public:
  static constexpr const char* kCaption = "Quorvantis Server Monitoring setup";

  // `kindEntry`: the window has a kind entry (the hidden instance has not).
  SettingsFrame(ClientSetupData& settings, bool kindEntry, ConsoleServices* services, const Clock& clock);

  std::vector<std::unique_ptr<SettingsPage>>& Pages() { return pages_; }
  // The content tree, built once at construction: "Client", "Service",
  // "Database" (only with a database mounted then) and "Information".
  const std::vector<SettingsContentGroup>& Content() const { return content_; }
  // A group menu's items: its entries by caption without regard to case.
  std::vector<SettingsContentEntry> MenuEntries(size_t group) const;

  // Whether a content entry carries `tag` and is enabled: SelectPage would
  // show its page.
  bool Selectable(int32_t tag) const;
  // Selects the page whose content entry carries `tag`, its parameter
  // first; false (nothing changes) for a tag without an entry or a disabled
  // entry. The page loads: what the page held is replaced, so the window
  // asks first when the active page holds unapplied changes.
  bool SelectPage(int32_t tag, int64_t parameter = 0);
  // Loads the active page again (after a dialog of the page changed the
  // model); the status text stays.
  void Reload();
  SettingsPage* Active() { return active_ < 0 ? nullptr : pages_[static_cast<size_t>(active_)].get(); }
  int ActiveIndex() const { return active_; }
  SettingsPage* PageByTag(int32_t tag);
  // The active page's rules; without one, a plain enabled state.
  SettingsPageState ActiveState() const;
  // Whether the active page holds the main window busy.
  bool HoldsBusy() const;
  // The active page shows "Apply", takes input and holds edits it did not
  // save (SettingsPage::Edited), or, with `untakenText`, a text the window
  // could not hand to the page (a number typed that is no value of its
  // range). Only the active page can: choosing a page loads it.
  bool HasUnappliedChanges(bool untakenText = false) const;
  // "Quorvantis Server Monitoring setup | <caption>" for the active page.
  std::string WindowCaption() const;

  // The status text; a text that is not sticky leaves a sticky one standing
  // for 5 whole seconds while its page stays active.
  void SetStatusText(const std::string& text, bool sticky);
  const std::string& StatusText() const { return status_; }

  // The user's input to the active page; the page reacts at once.
  bool Set(const std::string& control, const std::string& value);
  bool Press(const std::string& button);
  // The window's timer: the active page refreshes what it shows.
  void Tick();
  // The console took over a new model (data changed): every page renews
  // the rows it reads from the model.
  void ModelTakenOver();
  // Apply on the active page (nothing without one): the record of what it
  // did. Sets the status text by the rule above.
  const SettingsApplyResult& Apply();
  const SettingsApplyResult& LastResult() const { return channels_.Result(); }

  // The orders collected since the last take, in order.
  std::vector<SettingsOrder> TakeOrders();

 private:
  // The content entry of `tag` (the last one carrying it); null when none.
  const SettingsContentEntry* EntryOf(int32_t tag) const;
  void Collect();
  // The status text the page left in `result`, when it left one.
  void ShowPageStatus(const SettingsApplyResult& result);

  ClientSetupData& settings_;
  const Clock& clock_;
  SettingsChannels channels_;
  std::vector<std::unique_ptr<SettingsPage>> pages_;
  std::vector<SettingsContentGroup> content_;
  int active_ = -1;
  std::string status_;
  int stickyPage_ = -1;
  DateTime stickyTime_;
  bool stickyStanding_ = false;
  std::vector<SettingsOrder> orders_;
};

}  // namespace qv
