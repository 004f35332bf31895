#include "console/settings/service_page.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "common/connectors/service_information.h"
#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/settings/settings_channels.h"
#include "platform/system_accounts.h"

namespace qv {
namespace {

constexpr const char* kProduct = "Quorvantis Server Monitoring";
constexpr int kServerImage = 75;
constexpr int kErrorImage = 17;
constexpr int kErrorColour = 4;

// The controls an action needs; off while one runs.
constexpr const char* kInstallControls[] = {"InstallOption1", "InstallOption2", "Run_Username", "SetRights",
                                            "ServiceInstall", "ServiceRemove"};
constexpr const char* kStartStopControls[] = {"StartControl", "StopControl", "StartEngine", "StopEngine"};

bool ProgramPresent(const std::filesystem::path& folder, const char* program) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder / program, error);
}

// The account the engine service runs as, as the page's controls show it:
// "" for the system account (the poll reads it as "Local system"), a local
// account by its name without ".\";
// nullopt when the service's account is not known (not installed, not
// polled yet).
std::optional<std::string> ShownAccount(ServiceState& engine) {
  if (engine.State() == 0 || engine.StartMode() < 1 || engine.StartMode() > 5) return std::nullopt;
  const std::string account = engine.RunAsAccount();
  if (account.empty() || account == "Local system" || account == "LocalSystem") return std::string();
  return account.starts_with(".\\") ? account.substr(2) : account;
}

bool Confirmed(SettingsChannels& channels, const std::string& text, MessageButtons buttons, MessageResult refusal) {
  ConsoleServices* services = channels.Services();
  if (services == nullptr || services->messages == nullptr) return true;
  return services->messages->Show(text, "Confirm", buttons, MessageIcon::kQuestion) != refusal;
}

void AddServiceRows(std::vector<ServiceStatusRow>& rows, ServiceState& state, const char* caption) {
  rows.push_back({0, caption, state.StateText(), state.ImageIndex(), true, false, 0});
  if (const std::string error = state.ErrorText(); !error.empty()) {
    rows.push_back({1, "Error", error, kErrorImage, false, false, kErrorColour});
  }
  const uint8_t startMode = state.StartMode();
  if (startMode >= 1 && startMode <= 5) {
    rows.push_back({1, "Startup type", ServiceState::StartModeTextOf(startMode)});
    rows.push_back({1, "Run As", state.RunAsAccount()});
  }
  rows.push_back({1, "Service name", state.ServiceName()});
  const DateTime polled = state.LastPollTime();
  rows.push_back({1, "Synchronization time", polled.Value() == 0 ? "" : polled.DateTimeText().value_or(""), -1, false,
                  true});
}

}  // namespace

ServiceInstallRules ServiceInstallRulesFor(bool restricted, bool remote, bool programsPresent) {
  ServiceInstallRules rules;
  if (restricted || remote || !programsPresent) {
    rules.filesText = ServicePage::kFilesMissingText;
    // Only the other server's files are worth the message: a local
    // installation can still be made.
    rules.filesVisible = remote;
  } else {
    rules.filesText = ServicePage::kFilesPresentText;
  }
  rules.installEnabled = !restricted && !remote;
  rules.startStopEnabled = !remote;
  return rules;
}

ServicePage::ServicePage()
    : SettingsPage(kTag, "_Service installation", "Service status and installation",
                   SettingsPageKind::kInformation) {
  Add({.name = "FilesPresent", .caption = "Service files", .kind = SettingsControlKind::kLabel});
  Add(CheckControl("InstallOption1", "Local System account (Not recommended)", false));
  Add(CheckControl("InstallOption2", "Specified account", true));
  Add({.name = "Run_Username", .caption = "Username", .kind = SettingsControlKind::kText, .value = "quorvantis"});
  Add(CheckControl("SetRights", "Set 'Log on as a service' rights", true));
  Add({.name = "ServiceInstall", .caption = "Install", .kind = SettingsControlKind::kButton});
  Add({.name = "ServiceRemove", .caption = "Uninstall", .kind = SettingsControlKind::kButton});
  Add({.name = "Progress", .caption = "", .kind = SettingsControlKind::kLabel, .visible = false});
  Add({.name = "ServiceStatus", .caption = "Status", .kind = SettingsControlKind::kList});
  statusTree_ = std::make_shared<RowTree>();
  // The status line and the two service rows change their texts with the
  // state: they are known by their ids, the rows below them by caption.
  statusTree_->SetKeyFunction(
      [](const TreeRowRecord& row) { return row.id != 0 ? "#" + std::to_string(row.id) : row.caption; });
  At("ServiceStatus").tree = statusTree_;
  At("ServiceStatus").columns = {"Service", "State"};
  Add({.name = "IconRefresh", .caption = "Refresh", .kind = SettingsControlKind::kButton});
  Add({.name = "StartControl", .caption = "Start the control service", .kind = SettingsControlKind::kButton});
  Add({.name = "StopControl", .caption = "Stop the control service", .kind = SettingsControlKind::kButton});
  Add({.name = "StartEngine", .caption = "Start the engine service", .kind = SettingsControlKind::kButton});
  Add({.name = "StopEngine", .caption = "Stop the engine service", .kind = SettingsControlKind::kButton});
}

SettingsPageState ServicePage::State(const ClientSetupData&) const { return {true, false, false}; }

std::string ServicePage::RowText(const ServiceStatusRow& row) {
  if (row.level == 0) return row.value.empty() ? row.caption : row.caption + ": " + row.value;
  return "    " + row.caption + ": " + row.value;
}

void ServicePage::DoLoad(SettingsChannels& channels) {
  settings_ = &channels.Settings();
  accountEdited_ = false;
  if (!posterSet_ && channels.Services() != nullptr) worker_.SetPoster(channels.Services()->post);
  GetServiceState(channels.Settings());
}

void ServicePage::DoApply(SettingsChannels&) {}  // nothing on this page is applied

void ServicePage::Tick(SettingsChannels& channels) {
  if (!Loaded()) return;
  GetServiceState(channels.Settings());
  // The action's "Please wait" stands until the action has ended.
  if (std::exchange(actionEnded_, false)) channels.ShowStatus("", true);
}

void ServicePage::GetServiceState(ClientSetupData& settings) {
  ServiceInformation& information = settings.Services();
  const bool restricted = settings.IsMounted() && settings.ModelRef().IsRestrictedClient();
  const bool remote = settings.IsRemoteMount();
  const bool present = ProgramPresent(settings.programFolder, "mosswick") &&
                       ProgramPresent(settings.programFolder, "hallowet");
  const ServiceInstallRules rules = ServiceInstallRulesFor(restricted, remote, present);
  SettingsControl& files = At("FilesPresent");
  files.value = rules.filesText;
  files.visible = rules.filesVisible;
  installAllowed_ = rules.installEnabled;
  startStopAllowed_ = rules.startStopEnabled;

  rows_.clear();
  ServiceState& control = information.State(0);
  ServiceState& engine = information.State(1);
  rows_.push_back({0, ServiceStatusLine(information, true), "", information.CombinedImageIndex(), true});
  const std::string server = control.Server();
  rows_.push_back({1, "Server", server.empty() || server == "." ? "Localhost" : server, kServerImage});
  if (!actionMessage_.empty()) rows_.push_back({1, "Error", actionMessage_, kErrorImage, false, false, kErrorColour});
  AddServiceRows(rows_, control, "Control engine");
  AddServiceRows(rows_, engine, "Scanning engine");
  // The account shown is the one the engine service runs as, until the
  // user chooses another.
  if (const std::optional<std::string> account = ShownAccount(engine); account && !accountEdited_) {
    SetChecked("InstallOption1", account->empty());
    SetChecked("InstallOption2", !account->empty());
    SetText("Run_Username", *account);
  }
  SettingsControl& status = At("ServiceStatus");
  status.choices.clear();
  for (const ServiceStatusRow& row : rows_) status.choices.push_back(RowText(row));
  FillStatusTree();
  Follow();
}

void ServicePage::FillStatusTree() {
  RowTree& tree = *statusTree_;
  tree.HoldUpdates(true);
  if (tree.Size() > 0) tree.Clear();
  RowTree::RowId group = RowTree::kNoRow;
  int32_t groups = 0;
  for (const ServiceStatusRow& row : rows_) {
    TreeRowRecord record;
    record.caption = row.caption;
    record.secondText = row.value;
    record.imageIndex = static_cast<int16_t>(row.image);
    record.flags = static_cast<uint16_t>((row.bold ? kTreeRowBold : 0) | (row.italic ? kTreeRowItalic : 0) |
                                         ((row.colourGroup & 0x0F) << 8));
    if (row.level == 0) {
      record.id = ++groups;
      group = tree.AppendRow(RowTree::kNoRow, std::move(record));
    } else {
      tree.AppendRow(group, std::move(record));
    }
  }
  tree.HoldUpdates(false);
}

void ServicePage::Follow() {
  const bool idle = !worker_.Busy();
  for (const char* name : kInstallControls) At(name).enabled = installAllowed_ && idle;
  for (const char* name : kStartStopControls) At(name).enabled = startStopAllowed_ && idle;
  At("IconRefresh").enabled = idle;
  // The account edit only for "Specified account".
  At("Run_Username").enabled = At("Run_Username").enabled && Checked("InstallOption2");
  SettingsControl& progress = At("Progress");
  progress.visible = !idle;
  progress.value = idle ? "" : "Please wait";
}

void ServicePage::Changed(const SettingsControl& control, SettingsChannels*) {
  if (control.name == "InstallOption1" || control.name == "InstallOption2" || control.name == "Run_Username") {
    accountEdited_ = true;
  }
  // The two account choices are one radio group.
  if (control.name == "InstallOption1") SetChecked("InstallOption2", !Checked("InstallOption1"));
  if (control.name == "InstallOption2") SetChecked("InstallOption1", !Checked("InstallOption2"));
  Follow();
}

void ServicePage::StartAction(SettingsChannels& channels, std::function<std::string()> action) {
  // Sticky, so that it shows also right after the page was chosen; the
  // next refresh after the action's end clears it.
  channels.ShowStatus("Please wait", true);
  worker_.Run(std::move(action), [this](const std::string& outcome) {
    actionMessage_ = outcome;
    actionEnded_ = true;
    if (settings_ != nullptr) GetServiceState(*settings_);
  });
  Follow();
}

bool ServicePage::Press(std::string_view button, SettingsChannels& channels) {
  const SettingsControl* pressed = Control(button);
  if (pressed == nullptr || pressed->kind != SettingsControlKind::kButton) return false;
  if (!pressed->enabled || worker_.Busy()) return true;
  ServiceInformation& information = channels.Settings().Services();
  if (button == "IconRefresh") {
    GetServiceState(channels.Settings());
    return true;
  }
  if (button == "ServiceInstall") {
    std::string account;
    if (Checked("InstallOption2")) {
      account = Value("Run_Username");
      if (account.empty()) {
        channels.Message("Please specify a username for the account");
        return true;
      }
      if (!AccountExists(account)) {
        channels.Message("The account '" + account + "' does not exist on this machine");
        return true;
      }
    } else {
      SetText("Run_Username", "");
    }
    const std::string password = account.empty() ? "" : kPlaceholderPassword;
    const bool grant = Checked("SetRights");
    StartAction(channels, [&information, account, password, grant] {
      information.InstallServices(-1, account, password, grant);
      return information.Message();
    });
    return true;
  }
  if (button == "ServiceRemove") {
    if (!Confirmed(channels, std::string("Do you really want to remove the ") + kProduct + " service?",
                   MessageButtons::kYesNo, MessageResult::kNo)) {
      return true;
    }
    StartAction(channels, [&information] {
      information.RemoveServices(-1);
      return information.Message();
    });
    return true;
  }
  if (button == "StartEngine" &&
      !Confirmed(channels,
                 "Please confirm that you wish to start the Engine.\n\nQuorvantis Engine execution is controlled "
                 "automatically by the Control Service.\nHowever, it is safe to start the engine manually. ",
                 MessageButtons::kOkCancel, MessageResult::kCancel)) {
    return true;
  }
  const int which = button == "StartControl" || button == "StopControl" ? 0 : 1;
  const bool start = button.starts_with("Start");
  StartAction(channels, [&information, which, start] {
    if (start) {
      information.StartServices(which);
    } else {
      information.StopServices(which);
    }
    return information.Message();
  });
  return true;
}

std::unique_ptr<SettingsPage> MakeServicePage() { return std::make_unique<ServicePage>(); }

}  // namespace qv
