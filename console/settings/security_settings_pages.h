// The settings window's pages of the logins, the write-access list, the
// mail server and the maker's online service, as page objects (the rules
// themselves are in login_editor, security_page, name_list_editor,
// mail_server_page and about_pages):
//  - "_Security" (1310): the logins, their details and usage; Apply hidden,
//    the page saves through its own buttons (the editor and Delete);
//  - "_Access control" (1304): the write-access list, the access mode and
//    the kiosk options;
//  - "Mail server" (1305): the engine's mail settings;
//  - "About" (101) and "Quorvantis Tetherly" (102).
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/framework/row_tree.h"
#include "console/settings/about_pages.h"
#include "console/settings/mail_server_page.h"
#include "console/settings/name_list_controls.h"
#include "console/settings/name_list_editor.h"
#include "console/settings/service_action_worker.h"
#include "console/settings/settings_page.h"

namespace qv {

class ClientSetupData;
struct ConsoleServices;

// What a page of these has told the administrator beyond its Apply's
// record: the texts of its message boxes (also where no dialog can show)
// and the status text a button left.
class PageNotes {
 public:
  const std::vector<std::string>& Messages() const { return messages_; }
  const std::string& Status() const { return status_; }

 protected:
  // A message box (OK) where the channels have dialogs; noted either way.
  void Tell(SettingsChannels& channels, const std::string& text, const std::string& caption = "Error");
  std::vector<std::string> messages_;
  std::string status_;
};

class SecurityLoginsPage : public SettingsPage, public PageNotes {
 public:
  static constexpr int32_t kTag = 1310;
  SecurityLoginsPage();

  SettingsPageState State(const ClientSetupData& settings) const override;
  bool Press(std::string_view button, SettingsChannels& channels) override;
  // The login of the selected item; -1 when none is selected.
  int32_t SelectedLogin() const;
  // Selects the item of the login (none: -1) and shows its details.
  void SelectLogin(int32_t id, SettingsChannels& channels);
  const std::vector<int32_t>& LoginIds() const { return ids_; }
  // The usage tree (LoginList) of the selected login, which the window's
  // view shows; not part of the page's values.
  RowTree& UsageTree() const { return *usage_; }
  // The selected login's use count (0 with none selected).
  int Uses() const { return uses_; }

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override { (void)channels; }
  void Changed(const SettingsControl& control, SettingsChannels* channels) override;

 private:
  void ShowSelection(SettingsChannels& channels);
  std::vector<int32_t> ids_;
  int uses_ = 0;
  std::unique_ptr<RowTree> usage_ = std::make_unique<RowTree>();
};

class AccessControlPage : public SettingsPage, public PageNotes {
 public:
  static constexpr int32_t kTag = 1304;
  AccessControlPage();

  bool Press(std::string_view button, SettingsChannels& channels) override;
  void ModelTakenOver(SettingsChannels& channels) override;
  NameListEditor& List() { return list_; }
  const NameListEditor& List() const { return list_; }
  // The rows "SearchForPC" drops down (the devices' names).
  const DeviceNameRows& DeviceNames() const { return deviceNames_; }

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
  void Changed(const SettingsControl& control, SettingsChannels* channels) override;
  // Names added to or removed from the list and not applied.
  bool EditedBesideControls() const override { return list_.Edited(); }

 private:
  void ShowList();
  // "MyAccess": whether the model lets this console make changes.
  void ShowAccessLine(SettingsChannels& channels);
  NameListEditor list_{kPortMapWriteAccess};
  DeviceNameRows deviceNames_;
};

class MailServerPage : public SettingsPage, public PageNotes {
 public:
  static constexpr int32_t kTag = 1305;
  MailServerPage();

  bool Press(std::string_view button, SettingsChannels& channels) override;
  void ModelTakenOver(SettingsChannels& channels) override;
  // The values as they stand in the page (what the SMTP test is given): the
  // login is the chosen item's id, -1 when none is chosen.
  MailForm Form() const;

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
  void Changed(const SettingsControl& control, SettingsChannels* channels) override;

 private:
  // Fills "SMTP_Connect" selecting `id`; says so when no item carries it.
  void FillLogins(SettingsChannels& channels, int64_t id);
  // "SMTP_Login" as the page loaded it; Apply keeps it while nothing is
  // chosen (a stored login that was deleted).
  int64_t storedLogin_ = 0;
};

class AboutPage : public SettingsPage, public PageNotes {
 public:
  static constexpr int32_t kTag = 101;
  AboutPage();

  bool Press(std::string_view button, SettingsChannels& channels) override;

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override { (void)channels; }
};

// "Quorvantis Tetherly". The network is used only off the user-interface
// thread, one transfer of each kind at a time, and what comes back is
// dropped once the page is gone:
//  - the further news files that the news file names are fetched after the
//    page shows, and the news is shown again with their items (each once
//    per load of the page);
//  - "Check now" fetches the news file and answers every outcome in a box
//    (information, the check's caption; a warning "Could not retrieve
//    update information" when the check failed) and in the status text
//    ("Checking for updates..." while it runs, then the answer), and
//    "Latest check" follows the new polling date. With the online
//    connection off nothing is fetched and the answer comes from the copy
//    on disk at once.
class OnlinePage : public SettingsPage, public PageNotes {
 public:
  static constexpr int32_t kTag = 102;
  OnlinePage();

  SettingsPageState State(const ClientSetupData& settings) const override;
  bool Press(std::string_view button, SettingsChannels& channels) override;
  // The window's second: the status text of a check that ended meanwhile.
  void Tick(SettingsChannels& channels) override;

  // Where the workers hand their results back (tests; the page takes the
  // console's poster when it loads). Without one, transfers run at once.
  void SetPoster(ServiceActionWorker::Poster post);
  bool Fetching() const { return newsWorker_.Busy() || checkWorker_.Busy(); }
  // The last "Check now" answer; none before the first has ended.
  const std::optional<OnlineCheck>& LastCheck() const { return lastCheck_; }

 protected:
  void DoLoad(SettingsChannels& channels) override;
  void DoApply(SettingsChannels& channels) override;
  void Changed(const SettingsControl& control, SettingsChannels* channels) override;

 private:
  void Follow();
  void ShowNews();
  void CheckEnded(OnlineCheck check);

  ClientSetupData* settings_ = nullptr;     // set by the first load
  ConsoleServices* services_ = nullptr;     // the window's, when it has any
  bool posterSet_ = false;
  NewsFileFetches fetched_;
  std::optional<OnlineCheck> lastCheck_;
  // A check ended since the last status shown: its text is due.
  bool checkStatusDue_ = false;
  ServiceActionWorker newsWorker_;
  ServiceActionWorker checkWorker_;
};

std::unique_ptr<SettingsPage> MakeSecurityLoginsPage();
std::unique_ptr<SettingsPage> MakeAccessControlPage();
std::unique_ptr<SettingsPage> MakeMailServerPage();
std::unique_ptr<SettingsPage> MakeAboutPage();
std::unique_ptr<SettingsPage> MakeOnlinePage();

}  // namespace qv
