// TDeviceInfo: the device information window, window kind 1 ("Device
// Information", group 1). It shows one device of the mounted database on
// its pages, chosen in the content index on its left (IndexList, a
// RowTreeView over the pages' stack), with a status bar of three panels
// (0 the up-time with the state icon, 1 the task deadline, 2 the window's
// status texts).
//
// Orders of group 1 (a frozen window declines them all, so the registry
// offers them elsewhere or opens another window):
//   1..4  show the device (data) on the Overview, _Monitors, Graphs or
//         Notifications page; an id that names no device (a user's, or one
//         gone) closes the window (Status -1) and answers 0;
//   10/11 hide / show the window; any other command is taken and ignored.
// DataChanged reloads the device by id: a device gone closes the window; a
// change stamp (`basic.recorded`) that moved rebuilds the pages, an equal
// one keeps the timeline and the audit tree. The editable pages' controls
// that the user has not changed follow the reloaded record; what he changed
// and has not applied stays (DeviceSettings::Follow), as it does after a
// menu command.
//
// The window holds one count of the main window's busy counter while an
// editable page ("_" caption) is active (TovaWindowBase::SetBusy): taken
// once, given back once, however the window ends.
//
// Its widget-free rules live in DeviceInformation and the page modules
// (device_overview.h, device_details.h, device_timeline.h,
// device_audit_walk.h); this class only shows them. Pages are DevicePage
// subclasses in a table; a page without one is empty.
//
// User-interface thread only.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/information/node_commits.h"
#include "console/information/device_information.h"
#include "console/information/device_settings.h"
#include "console/information/qt/information_window.h"

class QCloseEvent;

namespace qv {

class ClientSetupData;
class DevicePage;
class TDeviceInfo : public InformationWindow {
  Q_OBJECT

 public:
  static constexpr HelpTopic kHelpPage = HelpTopic::kDevice;

  TDeviceInfo(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings);
  ~TDeviceInfo() override;

  // The registry's factory of kind 1.
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);

  DeviceInformation& Information() { return information_; }
  // The editable pages' controls, their rules and the commits.
  DeviceSettingsForm& Form() { return form_; }
  DeviceSettings& Editing() { return editing_; }
  NodeCommits& Commits() { return commits_; }
  // TDeviceInfo::ShowDeadlineStatus: the status bar's deadline panel.
  void ShowDeadlineStatus() { ShowDeadline(information_.Device()); }

  // ---- frame ----
  // The page of a Tag; null when the window has none.
  DevicePage* Page(int32_t tag) const;
  // RefreshDevice: after every load of the copy (see the file notes).
  void RefreshDevice(bool keepDates, bool unchanged);

  // The editable pages differ from the copy as they were filled from it
  // (loaded, reloaded after an Apply, or followed after a data change or a
  // menu command).
  bool HasUnappliedChanges() const override;

  // ---- commands ----
  // ApplyClick: the editable pages into the copy, committed.
  void ApplyClick();
  // "Device type", "Change domain", "Lock to domain" and "Delete".
  void ChangeDeviceType(int type, const std::string& typeName);
  void DomainListClick(uint16_t domainId);
  void LockToDomainClick(bool locked);
  void DeleteDeviceClick();
  // "Merge": the merge dialog picks the device merged into this one.
  void MergeClick();
  // The merge dialog (TMergeControl by default).
  void SetMergeChooser(NodeCommits::MergeChooser chooser) { mergeChooser_ = std::move(chooser); }
  void RunTool(DeviceTool tool, uint32_t userId = 0);
  // An Explore item: Tag 51, 52 or 53 and its caption ("C$").
  void ExploreShareClick(int32_t tag, const QString& caption);
  void ViewEventLog();
  // Adds users to "Detected users" and builds the menu anew.
  void AddDetectedUsers(const std::vector<uint32_t>& ids);
  // Status panel 0: the up-time text and the state image.
  void SetUptime(const std::string& text, int statusImage);
  // Whether the Remote Desktop item is offered: its client's program was
  // found when the menus were last built.
  bool RemoteDesktopOffered() const { return remoteDesktopAction_->isVisible(); }
  // The device's image as the lists show it (DeviceTypeIcon).
  int TypeImage() const { return typeImage_; }
  // A control's hint in status panel 2, unless a share-explore text was
  // shown on this page within the last 10 seconds.
  void ShowHintInformation(const std::string& hint) override;
  // Posts (replace) an order of the window, with its payload.
  void PostToolOrder(const DeviceToolOrder& order);

  // ---- controls (tests and the snapshot driver look at them) ----
  QMenu& ExploreMenu() { return *exploreMenu_; }
  QMenu& DetectedUsersMenu() { return *usersMenu_; }
  QMenu& DeviceTypeMenu() { return *typeMenu_; }
  QMenu& ChangeDomainMenu() { return *domainMenu_; }
  QAction& EventLogAction() { return *eventLogAction_; }
  QAction& LockToDomainAction() { return *lockAction_; }
  QAction& MergeAction() { return *mergeAction_; }
  QAction& DeleteAction() { return *deleteAction_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void OnDataChanged(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override { SetStatusPanel(text); }
  void PageChosen(const InformationIndexNode& node) override;
  // "Copy table" (device_copy.h): on the Details page the Details list;
  // copied as "copy_device.html".
  std::optional<CopyTarget> CopyTargetOf(int tag) override;

 private:
  void BuildMenus();
  void BuildPages();
  void SetEditing(bool on);
  void ApplyMenus();
  void ShowDevice(int32_t command);
  // Every editable page from the copy; what they show now is unchanged.
  void LoadForm();
  // The copy was read again: the controls the user has not changed follow
  // it, and the active page shows them when they changed.
  void FollowForm();
  // After a menu command: a change shown, a failure kept.
  void AfterEdit(NodeEditResult result);

  DeviceInformation information_;
  NodeCommits commits_;
  NodeCommits::MergeChooser mergeChooser_;
  DeviceSettings editing_;
  DeviceSettingsForm form_;
  std::vector<DevicePage*> pageList_;  // in form order
  QLabel* deviceUp_ = nullptr;
  int typeImage_ = 0;
  QMenu* exploreMenu_ = nullptr;
  QMenu* usersMenu_ = nullptr;
  QMenu* typeMenu_ = nullptr;
  QMenu* domainMenu_ = nullptr;
  QAction* eventLogAction_ = nullptr;
  QAction* remoteDesktopAction_ = nullptr;
  QAction* lockAction_ = nullptr;
  QAction* mergeAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  QAction* domainInformation_ = nullptr;
  std::string eventFile_;
  int rememberedPage_ = -2;
  bool loading_ = false;  // a device is being loaded: pages show at the end
  std::chrono::steady_clock::time_point exploreShown_;
  int explorePage_ = -1;
};

}  // namespace qv
