#include "console/settings/security_settings_pages.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "common/base/choice_list.h"
#include "common/base/text_tools.h"
#include "common/connectors/news_cache.h"
#include "common/connectors/xml_reader.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/presentation/rich_text_page.h"
#include "common/records/engine_data_store.h"
#include "common/settings/registry_server.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/framework/delete_question.h"
#include "console/framework/send_check.h"
#include "console/framework/write_access_refusal.h"
#include "console/settings/about_pages.h"
#include "console/settings/login_choices.h"
#include "console/settings/login_editor.h"
#include "console/settings/mail_server_page.h"
#include "console/settings/name_list_controls.h"
#include "console/settings/security_page.h"
#include "console/settings/settings_channels.h"
#include "console/tools/change_refusals.h"
#include "console/tools/service_settings_access.h"

namespace qv {
namespace {

SettingsControl Label(const char* name, const char* caption = "") {
  return {.name = name, .caption = caption, .kind = SettingsControlKind::kLabel};
}
SettingsControl Button(const char* name, const char* caption) {
  return {.name = name, .caption = caption, .kind = SettingsControlKind::kButton};
}
SettingsControl ListBox(const char* name, const char* caption = "") {
  return {.name = name, .caption = caption, .kind = SettingsControlKind::kList};
}
SettingsControl CheckBox(const char* name, const char* caption, bool checked) {
  return {.name = name, .caption = caption, .kind = SettingsControlKind::kCheck, .value = checked ? "1" : "0"};
}
SettingsControl Spin(const char* name, const char* caption, int64_t minimum, int64_t maximum, int64_t value) {
  return {.name = name,
          .caption = caption,
          .kind = SettingsControlKind::kNumber,
          .value = std::to_string(value),
          .minimum = minimum,
          .maximum = maximum};
}
SettingsControl Text(const char* name, const char* caption, std::string value = "") {
  return {.name = name, .caption = caption, .kind = SettingsControlKind::kText, .value = std::move(value)};
}

// A commit answer that did not write goes to the page's failures.
void NoteCommit(SettingsChannels& channels, int answer) {
  const std::string text = TakeCommitRefusalText(channels.Settings(), answer);
  if (!text.empty()) channels.Fail(text);
}

// Answers Yes and notes the question, where no dialog can be shown (qvdiag,
// the hidden instance): the command line asked for the change.
class NotedYes : public MessageBoxService {
 public:
  explicit NotedYes(std::vector<std::string>& messages) : messages_(messages) {}
  MessageResult Show(const std::string& text, const std::string&, MessageButtons, MessageIcon) override {
    messages_.push_back(text);
    return MessageResult::kYes;
  }

 private:
  std::vector<std::string>& messages_;
};

}  // namespace

void PageNotes::Tell(SettingsChannels& channels, const std::string& text, const std::string& caption) {
  messages_.push_back(text);
  ConsoleServices* services = channels.Services();
  if (services != nullptr && services->messages != nullptr) {
    services->messages->Show(text, caption, MessageButtons::kOk, MessageIcon::kError);
  }
}

// ---------------------------------------------------------------------------
// "_Security"

SecurityLoginsPage::SecurityLoginsPage() : SettingsPage(kTag, "_Security", kSecurityPageHint, SettingsPageKind::kService) {
  Add({.name = "SecItems", .caption = "Logins", .kind = SettingsControlKind::kChoice, .value = "-1"});
  Add(Button("SecEdit", "Edit"));
  Add(Button("SecNew", "New"));
  Add(Button("SecDelete", "Delete"));
  // Why Delete is off: what uses the selected login.
  Add(Label("SecDeleteNote")).visible = false;
  Add(Label("UsageSummary"));
  Add(Button("TestSecurity", "Test"));
  Add(ListBox("LoginList", "Information"));
  Add(ListBox("SecurityDetails"));
}

SettingsPageState SecurityLoginsPage::State(const ClientSetupData& settings) const {
  const bool denied = settings.IsChangeDenied();
  return {!denied, false, denied};
}

void SecurityLoginsPage::DoLoad(SettingsChannels& channels) {
  SettingsControl& items = At("SecItems");
  items.choices.clear();
  ids_.clear();
  for (const LoginItem& item : LoginItems(channels.Model())) {
    items.choices.push_back(item.caption);
    ids_.push_back(item.id);
  }
  items.value = "-1";
  ShowSelection(channels);
}

int32_t SecurityLoginsPage::SelectedLogin() const {
  const int64_t index = Number("SecItems");
  return index >= 0 && index < static_cast<int64_t>(ids_.size()) ? ids_[static_cast<size_t>(index)] : -1;
}

void SecurityLoginsPage::SelectLogin(int32_t id, SettingsChannels& channels) {
  std::string value = "-1";
  for (size_t i = 0; i < ids_.size(); ++i) {
    if (ids_[i] == id) value = std::to_string(i);
  }
  SetText("SecItems", value);
  ShowSelection(channels);
}

void SecurityLoginsPage::Changed(const SettingsControl& control, SettingsChannels* channels) {
  if (control.name == "SecItems" && channels != nullptr) ShowSelection(*channels);
  if (control.name == "LoginList") {
    // A double click: the row's information window; the list keeps no
    // value of its own.
    const std::string row = control.value;
    At("LoginList").value.clear();
    if (channels == nullptr || row.empty()) return;
    const std::vector<RowTree::RowId> rows = UsageRowsInListOrder(*usage_);
    const std::size_t index = static_cast<std::size_t>(std::stoul(row));
    if (index >= rows.size()) return;
    if (const TreeRowRecord* record = usage_->Row(rows[index])) {
      if (const auto order = UsageRowOrder(channels->Model(), *record)) {
        channels->Post(order->group, order->command, static_cast<int64_t>(order->data));
      }
    }
  }
}

void SecurityLoginsPage::ShowSelection(SettingsChannels& channels) {
  RowTree& usage = *usage_;
  const int32_t id = SelectedLogin();
  const LoginDetails details = ShowLoginDetails(channels.Model(), id, usage);
  // The view sorts the rows as its header says and shows them expanded.
  usage.SortByHeader();
  usage.FullExpand(RowTree::kNoRow);
  uses_ = details.uses;
  At("SecEdit").enabled = id != -1;
  At("SecDelete").enabled = details.found && details.deleteEnabled;
  SetText("SecDeleteNote", details.deleteNote);
  At("SecDeleteNote").visible = !details.deleteNote.empty();
  SetText("UsageSummary", details.usageText);
  At("SecurityDetails").choices = details.lines;
  // One text per usage row, "group|caption|colour=N", each made in one
  // allocation (a login may be used by 150,000 nodes).
  std::vector<std::string>& rows = At("LoginList").choices;
  rows.clear();
  rows.reserve(usage.Size());
  for (const RowTree::RowId group : usage.Children(RowTree::kNoRow)) {
    const std::string prefix = usage.Row(group)->caption + "|";
    for (const RowTree::RowId row : usage.Children(group)) {
      const TreeRowRecord* record = usage.Row(row);
      const std::string colour = std::to_string(record->TextColourGroup());
      std::string& text = rows.emplace_back();
      text.reserve(prefix.size() + record->caption.size() + 8 + colour.size());
      text.append(prefix).append(record->caption).append("|colour=").append(colour);
    }
  }
}

bool SecurityLoginsPage::Press(std::string_view button, SettingsChannels& channels) {
  if (button == "SecDelete") {
    const int32_t id = SelectedLogin();
    if (id == -1 || !At("SecDelete").enabled) return true;
    ConsoleServices* services = channels.Services();
    const SendCheck check(channels.Settings());
    if (services != nullptr && services->messages != nullptr &&
        services->messages->Show(DeleteQuestion(At("SecItems").choices[static_cast<size_t>(Number("SecItems"))],
                                                kLoginDeleteQuestion),
                                 "Confirm", MessageButtons::kYesNo, MessageIcon::kQuestion) != MessageResult::kYes) {
      return true;
    }
    if (std::string refusal = check.Refusal(); !refusal.empty()) {
      channels.Fail(std::move(refusal));
      return true;
    }
    const LoginDelete deleted = DeleteLogin(channels.Settings(), id);
    if (deleted.deleted) NoteCommit(channels, deleted.commit);
    Load(channels);
    return true;
  }
  // The editor and the test are dialogs: the window opens them and loads
  // the page again afterwards.
  return button == "SecEdit" || button == "SecNew" || button == "TestSecurity";
}

// ---------------------------------------------------------------------------
// "_Access control"

AccessControlPage::AccessControlPage()
    : SettingsPage(kTag, "_Access control", kAccessPageHint, SettingsPageKind::kService) {
  Add({.name = "Access", .caption = "all clients, except:", .kind = SettingsControlKind::kChoice, .value = "1",
       .choices = {"Allow", "Deny"}});
  Add(ListBox("AccessBox"));
  // The selected rows of AccessBox ("0,3"): the list's selection as the
  // window hands it over; Delete removes them.
  Add({.name = "AccessSelection", .kind = SettingsControlKind::kText, .visible = false});
  // The name box: its drop-down rows are the devices' names.
  Add(Text("SearchForPC", "Computer name", "."));
  Add(Button("Button7", "Add"));
  Add(Button("DeleteAccess", "Delete"));
  Add(Label("MyAccess"));
  for (const KioskOption& option : kKioskOptions) {
    Add(CheckBox(option.control, option.caption, true));
  }
}

void AccessControlPage::ShowList() {
  std::vector<std::string>& rows = At("AccessBox").choices;
  rows.clear();
  for (const NameListItem& item : list_.Items()) rows.push_back(item.name);
}

void AccessControlPage::ModelTakenOver(SettingsChannels& channels) { deviceNames_.Renew(channels.Model()); }

void AccessControlPage::ShowAccessLine(SettingsChannels& channels) {
  // The line says what the commit writer will do with the list and mode
  // the model holds: a console the write-access list refuses cannot make
  // changes, also when no kiosk restriction disables the pages.
  const bool denied = channels.Settings().IsChangeDenied() || !WriteAccessRefusal(channels.Model()).empty();
  SetText("MyAccess", denied ? kAccessDeniedText : kAccessAllowedText);
}

void AccessControlPage::DoLoad(SettingsChannels& channels) {
  EngineData& model = channels.Model();
  list_.Load(model);
  ShowList();
  deviceNames_.Fill(model);
  SetText("SearchForPC", ".");
  SetText("AccessSelection", "");
  ShowAccessLine(channels);
  const AccessForm form = AccessFormOf(model);
  SetText("Access", form.deny ? "1" : "0");
  for (const KioskOption& option : kKioskOptions) SetChecked(option.control, (form.kiosk & option.bit) != 0);
  At("DeleteAccess").enabled = false;
}

bool AccessControlPage::Press(std::string_view button, SettingsChannels& channels) {
  if (button == "Button7") {
    AddName(list_, Value("SearchForPC"), channels);
    SetText("AccessSelection", "");
    At("DeleteAccess").enabled = false;
    ShowList();
    return true;
  }
  if (button == "DeleteAccess") {
    list_.Remove(SelectedRows(Value("AccessSelection")));
    SetText("AccessSelection", "");
    At("DeleteAccess").enabled = false;
    ShowList();
    return true;
  }
  return false;
}

void AccessControlPage::Changed(const SettingsControl& control, SettingsChannels*) {
  // AccessBoxClick: Delete is enabled while an item is selected.
  if (control.name == "AccessSelection") At("DeleteAccess").enabled = !SelectedRows(control.value).empty();
}

void AccessControlPage::DoApply(SettingsChannels& channels) {
  AccessForm form;
  form.deny = Value("Access") == "1";
  form.kiosk = 0;
  for (const KioskOption& option : kKioskOptions) {
    if (Checked(option.control)) form.kiosk |= option.bit;
  }
  NotedYes noted(messages_);
  ConsoleServices* services = channels.Services();
  MessageBoxService& messages =
      services != nullptr && services->messages != nullptr ? *services->messages : static_cast<MessageBoxService&>(noted);
  const AccessApply applied = ApplyAccessPage(channels.Settings(), list_, form, messages, channels.ReadBlock());
  ShowList();
  // What is stored now decides the line: an Apply that took this console's
  // own name off says so at once.
  ShowAccessLine(channels);
  // No is the administrator's choice: nothing changed, nothing to say.
  if (applied.cancelled) return channels.Cancel();
  if (!applied.refused.empty()) return channels.Fail(applied.refused);
  if (applied.list.failures > 0) {
    NoteCommit(channels, applied.list.firstFailure);
  } else {
    NoteCommit(channels, applied.engineCommit);
  }
  if (!applied.write.text.empty()) channels.Fail(applied.write.text);
  if (applied.write.attempted && applied.write.code <= 0) Tell(channels, kSettingsWriteFailedText);
}

// ---------------------------------------------------------------------------
// "Mail server"

MailServerPage::MailServerPage() : SettingsPage(kTag, "Mail server", kMailPageHint, SettingsPageKind::kService) {
  Add(Text("ServerName", "Server"));
  Add(Spin("PortSMTP", "Port", kMailLowestPort, kMailHighestPort, 25));
  Add(Text("SenderName", "Sender address"));
  Add(Text("SMTP_Identity", "Sender name (optional)"));
  Add({.name = "SMTP_Connect", .caption = "Connect as", .kind = SettingsControlKind::kChoice, .value = "0"});
  Add(Label("Label45"));
  Add(Button("TestSMTP", "Test"));
  Add(CheckBox("SingleSMTP", "Bundle messages", true));
  Add(Text("HeartBeatTarget", "Send daily 'Heartbeat' message to"));
  Add(Spin("HeartBeatTargetTime", "At", 0, 23, 0));
  Add(Spin("ResendMinutes", "Attempt sending for (minutes)", 1, 99999, 90));
  Add(Spin("NagTime", "Upon task deadline; send nagging mail at", 0, 23, 0));
  Add(Label("NagInfo", "Nagging mails sent today"));
  Add(Text("SMTP_QueueFolder", "Mail queue folder (leave empty for none)"));
  Add(Button("JvImgBtn4", "Browse"));
  Add(CheckBox("SMTP_RequireTLS", "Require TLS for the login", true));
  Add(CheckBox("SMTP_VerifyPeer", "Verify the server's certificate", true));
  Add(Text("SMTP_CAFile", "CA file"));
}

void MailServerPage::DoLoad(SettingsChannels& channels) {
  VectorChoiceList logins;
  const MailForm form = LoadMailForm(channels.Settings(), logins);
  // The list of the page's own control, each item with its login id: a
  // stored login that is gone selects nothing (never "Default" instead).
  storedLogin_ = form.login;
  FillLogins(channels, storedLogin_);
  SetText("ServerName", form.server);
  SetNumber("PortSMTP", std::clamp(form.port, kMailLowestPort, kMailHighestPort));
  SetText("SenderName", form.sender);
  SetText("SMTP_Identity", form.senderName);
  SetChecked("SingleSMTP", form.sendSingle);
  SetText("HeartBeatTarget", form.heartbeatTarget);
  SetNumber("HeartBeatTargetTime", std::clamp(form.heartbeatHour, 0, 23));
  SetNumber("ResendMinutes", std::clamp(form.resendMinutes, 1, 99999));
  SetNumber("NagTime", form.nagHour);
  At("NagInfo").visible = form.nagInfo;
  SetText("SMTP_QueueFolder", form.queueFolder);
  SetChecked("SMTP_RequireTLS", form.requireTls);
  SetChecked("SMTP_VerifyPeer", form.verifyPeer);
  SetText("SMTP_CAFile", form.caFile);
  SetText("Label45", MailSenderLine(form.sender, form.senderName));
}

void MailServerPage::FillLogins(SettingsChannels& channels, int64_t id) {
  if (!FillLoginChoices(At("SMTP_Connect"), channels.Model(), id, "Default")) {
    channels.ShowStatus(MissingLoginText("Connect as", id), true);
  }
}

void MailServerPage::ModelTakenOver(SettingsChannels& channels) {
  if (Loaded()) FillLogins(channels, ChosenId(At("SMTP_Connect")).value_or(storedLogin_));
}

MailForm MailServerPage::Form() const {
  MailForm form;
  form.server = Value("ServerName");
  form.port = static_cast<int>(Number("PortSMTP"));
  form.sender = Value("SenderName");
  form.senderName = Value("SMTP_Identity");
  form.login = ChosenId(*Control("SMTP_Connect")).value_or(-1);
  form.sendSingle = Checked("SingleSMTP");
  form.heartbeatTarget = Value("HeartBeatTarget");
  form.heartbeatHour = static_cast<int>(Number("HeartBeatTargetTime"));
  form.resendMinutes = static_cast<int>(Number("ResendMinutes"));
  form.nagHour = static_cast<int>(Number("NagTime"));
  form.queueFolder = Value("SMTP_QueueFolder");
  form.requireTls = Checked("SMTP_RequireTLS");
  form.verifyPeer = Checked("SMTP_VerifyPeer");
  form.caFile = Value("SMTP_CAFile");
  return form;
}

void MailServerPage::Changed(const SettingsControl& control, SettingsChannels*) {
  if (control.name == "SenderName" || control.name == "SMTP_Identity") {
    SetText("Label45", MailSenderLine(Value("SenderName"), Value("SMTP_Identity")));
  }
}

bool MailServerPage::Press(std::string_view button, SettingsChannels& channels) {
  if (button == "TestSMTP") {
    // The checks; the window then opens the SMTP test with the page's values.
    const std::string refusal = MailTestRefusal(Form());
    if (!refusal.empty()) Tell(channels, refusal);
    return true;
  }
  if (button == "JvImgBtn4") {
    const std::optional<std::string> target = MailQueueBrowseTarget(channels.Settings(), Value("SMTP_QueueFolder"));
    if (!target) return true;
    ConsoleServices* services = channels.Services();
    if (services != nullptr && services->shell != nullptr) {
      services->shell->Open(channels.Settings().ServerPath(Value("SMTP_QueueFolder")));
    }
    status_ = "Exploring: " + *target;
    return true;
  }
  return false;
}

void MailServerPage::DoApply(SettingsChannels& channels) {
  ClientSetupData& settings = channels.Settings();
  MailForm form = Form();
  if (form.login < 0) form.login = storedLogin_;  // nothing chosen: the stored login stays
  if (!StoreMailForm(settings, form)) {
    channels.Refuse(kMailPortRangeText);
    return;
  }
  if (settings.IsChangeDenied()) return;
  if (!channels.WriteServiceSettings()) Tell(channels, kSettingsWriteFailedText);
  channels.CommitSection(kEngineSection2);
}

// ---------------------------------------------------------------------------
// "About"

AboutPage::AboutPage() : SettingsPage(kTag, "About", kAboutPageHint, SettingsPageKind::kInformation) {
  Add(Label("ProductName"));
  Add(Label("Version"));
  Add(Label("Notice"));
  Add(Label("TechUsage", "Technology usage"));
  Add(Label("Image1"));
  for (const char* link : {"Label70", "Label76", "Label78", "Label23"}) Add(Button(link, ""));
}

void AboutPage::DoLoad(SettingsChannels& channels) {
  const AboutTexts texts = AboutPageTexts(channels.Settings());
  SetText("ProductName", texts.productName);
  SetText("Version", texts.version);
  SetText("Notice", texts.notice);
  SetText("TechUsage", texts.techUsage);
  SetText("Image1", texts.picture);
  for (const AboutLink& link : texts.links) {
    SettingsControl& control = At(link.control);
    control.caption = link.caption;
    control.value = link.target;
    control.enabled = !link.target.empty();
  }
}

bool AboutPage::Press(std::string_view button, SettingsChannels& channels) {
  const SettingsControl* link = Control(button);
  if (link == nullptr || link->kind != SettingsControlKind::kButton) return false;
  if (link->value.empty()) return true;
  ConsoleServices* services = channels.Services();
  if (services != nullptr && services->shell != nullptr) services->shell->Open(link->value);
  return true;
}

// ---------------------------------------------------------------------------
// "Quorvantis Tetherly"

OnlinePage::OnlinePage()
    : SettingsPage(kTag, "Quorvantis Tetherly", kOnlinePageHint, SettingsPageKind::kConsole) {
  Add({.name = "PageControl1", .kind = SettingsControlKind::kChoice, .value = "0",
       .choices = {"News", "Release notes", "Settings"}, .stored = false});
  Add(ListBox("NewsBox"));
  Add(CheckBox("Filter_Latest", "Latest news", true));
  Add(Label("KXO_RelNotes"));
  Add(CheckBox("KXO_Enable", "Enable", true));
  Add(CheckBox("KXO_SoftUpdate", "Check for updates", true));
  Add(Spin("KXO_Interval", "Interval (days)", 1, 365, 7));
  Add(CheckBox("KXO_Sync", "Allow usage statististics to be collected", true));
  Add(Label("Label57"));
  Add(Button("CheckNow", "Check now"));
}

SettingsPageState OnlinePage::State(const ClientSetupData&) const { return {true, Value("PageControl1") == "2", false}; }

void OnlinePage::Follow() {
  const bool on = Checked("KXO_Enable");
  for (const char* name : {"KXO_SoftUpdate", "KXO_Interval", "KXO_Sync", "Label57"}) At(name).enabled = on;
  At("CheckNow").enabled = on && !checkWorker_.Busy();
}

void OnlinePage::SetPoster(ServiceActionWorker::Poster post) {
  newsWorker_.SetPoster(post);
  checkWorker_.SetPoster(std::move(post));
  posterSet_ = true;
}

void OnlinePage::ShowNews() {
  if (settings_ == nullptr) return;
  RichTextPage page;
  const OnlineNews news = ShowOnlineNews(*settings_, Checked("Filter_Latest"), page, fetched_);
  std::vector<std::string>& lines = At("NewsBox").choices;
  lines.clear();
  for (const RichTextLine& line : page.Lines()) lines.push_back(line.text);
  SetText("KXO_RelNotes", news.releaseNotes);
  if (news.unfetched.empty() || newsWorker_.Busy()) return;
  // The further news files come off this thread; the news shows again
  // with their items when they are in the cache (or failed: then not
  // tried again until the page loads anew).
  auto answers = std::make_shared<NewsFileFetches>();
  newsWorker_.Run(
      [answers, addresses = news.unfetched, folder = NewsCacheFolder()] {
        *answers = FetchNewsFiles(addresses, folder);
        return std::string();
      },
      [this, answers, addresses = news.unfetched](const std::string&) {
        for (const std::string& address : addresses) {
          const auto found = answers->find(address);
          fetched_[address] = found == answers->end() ? -1 : found->second;
        }
        ShowNews();
      });
}

void OnlinePage::DoLoad(SettingsChannels& channels) {
  settings_ = &channels.Settings();
  services_ = channels.Services();
  if (!posterSet_ && services_ != nullptr && services_->post) SetPoster(services_->post);
  const OnlineForm form = LoadOnlineForm(channels.Settings());
  SetChecked("KXO_Enable", form.enable);
  SetChecked("KXO_Sync", form.sync);
  SetChecked("KXO_SoftUpdate", form.softUpdate);
  SetNumber("KXO_Interval", std::clamp(form.interval, 1, 365));
  SetText("Label57", form.latestCheck);
  Follow();
  // Each load reads the further news files anew.
  fetched_.clear();
  ShowNews();
}

void OnlinePage::Changed(const SettingsControl& control, SettingsChannels*) {
  if (control.name == "KXO_Enable") Follow();
  if (control.name == "Filter_Latest") ShowNews();
}

void OnlinePage::CheckEnded(OnlineCheck check) {
  SetText("Label57", check.latestCheck);
  // The user pressed a button: every outcome answers in a box (a failed
  // check with a warning), and in the status text as well.
  messages_.push_back(check.message);
  if (services_ != nullptr && services_->messages != nullptr) {
    services_->messages->Show(check.message, check.title, MessageButtons::kOk,
                              check.answer < 0 ? MessageIcon::kWarning : MessageIcon::kInformation);
  }
  status_ = check.status;
  lastCheck_ = std::move(check);
  checkStatusDue_ = true;
  Follow();
}

bool OnlinePage::Press(std::string_view button, SettingsChannels& channels) {
  if (button != "CheckNow") return false;
  const SettingsControl& checkNow = At("CheckNow");
  if (!checkNow.enabled || checkWorker_.Busy()) return true;
  settings_ = &channels.Settings();
  services_ = channels.Services();
  ClientSetupData& settings = channels.Settings();
  const Clock* clock = services_ != nullptr ? services_->clock : nullptr;
  if (!settings.OnlineConnectionEnabled() || settings.xmlDoc.empty()) {
    // Nothing to fetch: the answer comes from the copy on disk at once
    // (with the online connection off), or is a failure (no news address).
    CheckEnded(CheckOnlineNow(settings, std::nullopt, clock));
  } else {
    status_ = kCheckingText;
    channels.ShowStatus(status_, true);
    auto answer = std::make_shared<int>(-1);
    checkWorker_.Run(
        [answer, address = settings.xmlDoc + kNewsFileName, folder = NewsCacheFolder()] {
          *answer = FetchNewsDocument(address, folder);
          return std::string();
        },
        [this, answer, clock](const std::string&) {
          if (settings_ != nullptr) CheckEnded(CheckOnlineNow(*settings_, *answer, clock));
        });
    Follow();
  }
  if (std::exchange(checkStatusDue_, false)) channels.ShowStatus(status_, true);
  return true;
}

void OnlinePage::Tick(SettingsChannels& channels) {
  if (std::exchange(checkStatusDue_, false)) channels.ShowStatus(status_, true);
}

void OnlinePage::DoApply(SettingsChannels& channels) {
  ClientSetupData& settings = channels.Settings();
  if (RegistryServer* server = ServiceSettingsServer(settings)) {
    server->Settings().kxoEnable = Checked("KXO_Enable");
    server->Settings().kxoAllowSync = Checked("KXO_Sync");
  }
  settings.updateCheck = Checked("KXO_SoftUpdate");
  settings.pollingInterval = static_cast<int32_t>(Number("KXO_Interval"));
  settings.fetchBits |= 1;
  channels.SaveConsole();
  // A failed "\Commit" write of this page is not reported.
  channels.KeepUnchangedServiceSettings();
  if (!settings.IsChangeDenied()) WriteServiceSettings(settings);
}

std::unique_ptr<SettingsPage> MakeSecurityLoginsPage() { return std::make_unique<SecurityLoginsPage>(); }
std::unique_ptr<SettingsPage> MakeAccessControlPage() { return std::make_unique<AccessControlPage>(); }
std::unique_ptr<SettingsPage> MakeMailServerPage() { return std::make_unique<MailServerPage>(); }
std::unique_ptr<SettingsPage> MakeAboutPage() { return std::make_unique<AboutPage>(); }
std::unique_ptr<SettingsPage> MakeOnlinePage() { return std::make_unique<OnlinePage>(); }

}  // namespace qv
