#include "console/settings/behavior_page.h"

#include <cstdlib>
#include <system_error>

#include "common/settings/registry_base.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/settings/settings_channels.h"
#include "platform/registry.h"

namespace qv {
namespace {

// The boxes that are a console value as they show it.
struct ConsoleBox {
  const char* control;
  const char* caption;
  bool ClientSetupData::*setting;
};
constexpr ConsoleBox kStoredBoxes[] = {
    {"Cli_Mount", "Mount automatically", &ClientSetupData::autoMount},
    {"Cli_Commit", "Commit pending changes ", &ClientSetupData::autoCommit},
    {"Cli_Sync", "Synchronize automatically", &ClientSetupData::autoSync},
    {"DefaultPath", "Default paths", &ClientSetupData::useDefaultPaths},
    {"Cli_StartSetup", "Start with Setup Wizard", &ClientSetupData::enableSetupWizard},
};
constexpr ConsoleBox kTrayBoxes[] = {
    {"Cli_MinToTray", "Minimize to tray", &ClientSetupData::minimizeToTray},
    {"Cli_ShowBalloon", "Show balloon tips", &ClientSetupData::enableBalloon},
    {"Cli_WarnEvent", "Show a message if Events are detected", &ClientSetupData::eventBalloon},
};

constexpr size_t kMostSharePath = 255;

// Quoted for the Exec key of a desktop entry.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::filesystem::path AutostartFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path folder;
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::filesystem::path(home != nullptr ? home : "") / ".config";
  }
  return folder / "autostart" / "vandrel.desktop";
}

std::string AutostartEntry(const std::filesystem::path& program) {
  return "[Desktop Entry]\nType=Application\nName=Quorvantis Server Monitoring Client\nExec=" +
         Quoted(program.string()) + "\nX-GNOME-Autostart-enabled=true\n";
}

DetectedDatabase DetectDatabase(const std::string& server) {
  const bool local = server.empty() || server == ".";
  Registry registry;
  // A server that cannot be reached, or one without service settings, says
  // why: a Detect that changes nothing and says nothing looks like a dead
  // button.
  if (!registry.Connect(local ? "." : server)) {
    return {.refusal = "Could not locate database: " + registry.LastStatus().message};
  }
  const std::string key = std::string(kRegistrySoftwarePath) + std::string(kRegistryCompanyKey) + "\\" +
                          std::string(kRegistryProductKey) + "\\Service";
  if (!registry.OpenKey(key, false)) {
    return {.refusal = "Could not locate database: " + std::string(local ? "this machine" : server) +
                       " has no service settings (" + registry.LastStatus().message + ")"};
  }
  std::string folder, name;
  if (!registry.ReadString("DatabaseDir", folder).Ok() || !registry.ReadString("DatabaseName", name).Ok()) {
    return {.refusal = "Could not locate database"};
  }
  const std::string location = folder + name + ".ydb";
  // A Linux location is mounted under its own path, from any machine.
  if (server.empty() || location.starts_with("/")) return {.path = location};
  const size_t drive = location.find(":\\");
  if (drive == std::string::npos || drive == 0) {
    return {.refusal = location.find("$\\") != std::string::npos ? "Server redirection not allowed"
                                                                 : "Registry setting on remote server corrupt"};
  }
  const std::string rest = location.substr(drive + 2, kMostSharePath);
  return {.path = "\\\\" + server + "\\" + location.substr(drive - 1, 1) + "$\\" + rest};
}

BehaviorPage::BehaviorPage()
    : SettingsPage(kTag, "Behavior", "The default database that will be mounted when the program starts",
                   SettingsPageKind::kConsole) {
  Add({.name = "PathDB", .caption = "Default database", .kind = SettingsControlKind::kText});
  Add({.name = "PathDBBrowse", .caption = "Browse for default database", .kind = SettingsControlKind::kButton});
  Add({.name = "ServerBox", .caption = "Server", .kind = SettingsControlKind::kText});
  Add({.name = "GetPath", .caption = "Detect", .kind = SettingsControlKind::kButton});
  for (const ConsoleBox& box : kStoredBoxes) Add(CheckControl(box.control, box.caption, true));
  Add(CheckControl("Cli_StartWithWin", "Start at login", false));
  Add(CheckControl("Cli_ShowTray", "Show tray icon", true));
  for (const ConsoleBox& box : kTrayBoxes) Add(CheckControl(box.control, box.caption, true));
  At("Cli_ShowBalloon").visible = false;
}

void BehaviorPage::DoLoad(SettingsChannels& channels) {
  ClientSetupData& settings = channels.Settings();
  SetText("PathDB", settings.defaultDatabase);
  SetText("ServerBox", settings.detectServer);
  for (const ConsoleBox& box : kStoredBoxes) SetChecked(box.control, settings.*box.setting);
  std::error_code error;
  SetChecked("Cli_StartWithWin", std::filesystem::exists(AutostartFile(), error));
  SetChecked("Cli_ShowTray", settings.enableTray);
  for (const ConsoleBox& box : kTrayBoxes) SetChecked(box.control, settings.*box.setting);
  TrayClick(&channels);
}

void BehaviorPage::TrayClick(SettingsChannels* channels) {
  const bool tray = Checked("Cli_ShowTray");
  for (const ConsoleBox& box : kTrayBoxes) At(box.control).enabled = tray;
  if (channels != nullptr && channels->Posts()) channels->Post(0, 9001, tray ? 0 : 2);
}

void BehaviorPage::Changed(const SettingsControl& control, SettingsChannels* channels) {
  if (control.name == "Cli_ShowTray") TrayClick(channels);
}

bool BehaviorPage::Press(std::string_view button, SettingsChannels& channels) {
  if (button == "GetPath") {
    const DetectedDatabase found = DetectDatabase(Value("ServerBox"));
    if (!found.refusal.empty()) {
      channels.Message(found.refusal);
    } else if (!found.path.empty()) {
      SetText("PathDB", found.path);
    }
    return true;
  }
  if (button == "PathDBBrowse") {
    ConsoleServices* services = channels.Services();
    if (services == nullptr || services->files == nullptr) return true;
    const std::optional<std::string> chosen =
        services->files->OpenFileName("Browse for default database", "Database files|*.ydb", Value("PathDB"));
    if (chosen) SetText("PathDB", *chosen);
    return true;
  }
  return false;
}

void BehaviorPage::DoApply(SettingsChannels& channels) {
  ClientSetupData& settings = channels.Settings();
  settings.defaultDatabase = Value("PathDB");
  settings.detectServer = Value("ServerBox");
  for (const ConsoleBox& box : kStoredBoxes) settings.*box.setting = Checked(box.control);
  const std::filesystem::path autostart = AutostartFile();
  std::error_code error;
  if (Checked("Cli_StartWithWin")) {
    // The desktop's own folder in the user's home, not the system's: it
    // keeps the user's umask, since a group that could write there could
    // start programs at the user's login.
    std::filesystem::create_directories(autostart.parent_path(), error);
    channels.WriteFile(autostart, AutostartEntry(settings.programFolder / "vandrel"));
  } else if (std::filesystem::exists(autostart, error)) {
    channels.RemoveFile(autostart);
  }
  settings.enableTray = Checked("Cli_ShowTray");
  for (const ConsoleBox& box : kTrayBoxes) settings.*box.setting = Checked(box.control);
  channels.SaveConsole();
}

std::unique_ptr<SettingsPage> MakeBehaviorPage() { return std::make_unique<BehaviorPage>(); }

}  // namespace qv
