#include "console/settings/settings_frame.h"

#include <algorithm>
#include <utility>

#include "common/base/format_tools.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/settings/settings_pages.h"
#include "platform/clock.h"

namespace qv {
namespace {

constexpr const char* kGroups[] = {"Client", "Service", "Database", "Information"};
constexpr int64_t kStickySeconds = 5;

// The group of a tag (above 1000 counts less 1000); -1 none.
int GroupOf(int32_t tag) {
  const int32_t counted = tag > 1000 ? tag - 1000 : tag;
  if (counted >= 1 && counted <= 99) return 0;
  if (counted >= 100 && counted <= 199) return 3;
  if (counted >= 200 && counted <= 299) return 2;
  if (counted >= 300 && counted <= 399) return 1;
  return -1;
}

}  // namespace

SettingsFrame::SettingsFrame(ClientSetupData& settings, bool kindEntry, ConsoleServices* services, const Clock& clock)
    : settings_(settings), clock_(clock), channels_(settings, kindEntry, services), pages_(MakeSettingsPages()) {
  if (!kindEntry) return;  // the hidden instance has no content tree
  const bool mounted = settings_.IsMounted();
  for (const char* group : kGroups) content_.push_back({group, {}});
  const EngineData& model = settings_.ModelRef();
  const bool restricted = model.IsRestrictedClient();
  const uint32_t restriction = model.store.restrictionWord;
  for (size_t i = 0; i < pages_.size(); ++i) {
    const SettingsPage& page = *pages_[i];
    const int group = GroupOf(page.Tag());
    if (group < 0 || (group == 2 && !mounted)) continue;
    const int32_t counted = page.Tag() > 1000 ? page.Tag() - 1000 : page.Tag();
    const bool disabled = restricted && ((counted == 303 && (restriction & kRestrictAdvancedOptions) != 0) ||
                                         (counted == 310 && (restriction & kRestrictSecurityPage) != 0));
    content_[static_cast<size_t>(group)].entries.push_back(
        {page.Tag(), static_cast<int>(i), page.DisplayCaption(), page.Hint(), disabled});
  }
  if (!mounted) content_.erase(content_.begin() + 2);
}

std::vector<SettingsContentEntry> SettingsFrame::MenuEntries(size_t group) const {
  std::vector<SettingsContentEntry> entries = content_.at(group).entries;
  std::stable_sort(entries.begin(), entries.end(), [](const SettingsContentEntry& a, const SettingsContentEntry& b) {
    return TextTools::ToLowerAscii(a.caption) < TextTools::ToLowerAscii(b.caption);
  });
  return entries;
}

SettingsPage* SettingsFrame::PageByTag(int32_t tag) {
  for (const auto& page : pages_) {
    if (page->Tag() == tag) return page.get();
  }
  return nullptr;
}

const SettingsContentEntry* SettingsFrame::EntryOf(int32_t tag) const {
  const SettingsContentEntry* found = nullptr;
  for (const SettingsContentGroup& group : content_) {
    for (const SettingsContentEntry& entry : group.entries) {
      if (entry.tag == tag) found = &entry;
    }
  }
  return found;
}

bool SettingsFrame::Selectable(int32_t tag) const {
  const SettingsContentEntry* found = EntryOf(tag);
  return found != nullptr && !found->disabled;
}

bool SettingsFrame::SelectPage(int32_t tag, int64_t parameter) {
  if (!Selectable(tag)) return false;
  const SettingsContentEntry* found = EntryOf(tag);
  active_ = found->page;
  SettingsPage& page = *pages_[static_cast<size_t>(active_)];
  page.Select(parameter);
  channels_.Reset();
  page.Load(channels_);
  const SettingsApplyResult loaded = channels_.Result();
  Collect();
  SetStatusText(page.Hint(), true);
  ShowPageStatus(loaded);
  return true;
}

void SettingsFrame::ShowPageStatus(const SettingsApplyResult& result) {
  if (result.statusShown) SetStatusText(result.status, result.statusSticky);
}

void SettingsFrame::Reload() {
  SettingsPage* page = Active();
  if (page == nullptr) return;
  channels_.Reset();
  page->Load(channels_);
  ShowPageStatus(channels_.Result());
  Collect();
}

SettingsPageState SettingsFrame::ActiveState() const {
  if (active_ < 0) return {};
  return pages_[static_cast<size_t>(active_)]->State(settings_);
}

bool SettingsFrame::HasUnappliedChanges(bool untakenText) const {
  if (active_ < 0) return false;
  const SettingsPage& page = *pages_[static_cast<size_t>(active_)];
  const SettingsPageState state = page.State(settings_);
  return state.enabled && state.applyVisible && (untakenText || page.Edited());
}

bool SettingsFrame::HoldsBusy() const { return active_ >= 0 && pages_[static_cast<size_t>(active_)]->HoldsBusy(); }

std::string SettingsFrame::WindowCaption() const {
  if (active_ < 0) return kCaption;
  return std::string(kCaption) + " | " + pages_[static_cast<size_t>(active_)]->DisplayCaption();
}

void SettingsFrame::SetStatusText(const std::string& text, bool sticky) {
  const DateTime now = clock_.Now();
  if (!sticky && stickyStanding_ && stickyPage_ == active_ &&
      FormatTools::SecondsBetween(now, stickyTime_) < kStickySeconds) {
    return;
  }
  stickyStanding_ = false;
  status_ = text;
  if (sticky) {
    stickyStanding_ = true;
    stickyPage_ = active_;
    stickyTime_ = now;
  }
}

bool SettingsFrame::Set(const std::string& control, const std::string& value) {
  SettingsPage* page = Active();
  if (page == nullptr) return false;
  channels_.Reset();
  const bool taken = page->Set(control, value, &channels_);
  Collect();
  return taken;
}

bool SettingsFrame::Press(const std::string& button) {
  SettingsPage* page = Active();
  if (page == nullptr) return false;
  channels_.Reset();
  const bool known = page->Press(button, channels_);
  ShowPageStatus(channels_.Result());
  Collect();
  return known;
}

void SettingsFrame::Tick() {
  SettingsPage* page = Active();
  if (page == nullptr) return;
  channels_.Reset();
  page->Tick(channels_);
  ShowPageStatus(channels_.Result());
  Collect();
}

void SettingsFrame::ModelTakenOver() {
  for (const std::unique_ptr<SettingsPage>& page : pages_) {
    channels_.Reset();
    page->ModelTakenOver(channels_);
    // What the page on show says of its renewed rows (a stored login gone).
    if (page.get() == Active()) ShowPageStatus(channels_.Result());
    Collect();
  }
}

const SettingsApplyResult& SettingsFrame::Apply() {
  channels_.Reset();
  if (SettingsPage* page = Active()) page->Apply(channels_);
  Collect();
  const std::string text = channels_.Result().StatusText();
  if (!text.empty()) SetStatusText(text, true);
  return channels_.Result();
}

void SettingsFrame::Collect() {
  const std::vector<SettingsOrder>& orders = channels_.Result().orders;
  orders_.insert(orders_.end(), orders.begin(), orders.end());
}

std::vector<SettingsOrder> SettingsFrame::TakeOrders() { return std::exchange(orders_, {}); }

}  // namespace qv
