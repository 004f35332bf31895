#include "console/settings/user_interface_page.h"

#include "common/base/rich_text.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/settings/settings_channels.h"

namespace qv {
namespace {

constexpr int64_t kMostDays = 65536;

SettingsControl Check(const char* name, const char* caption) { return CheckControl(name, caption, false); }

SettingsControl Days(const char* name, const char* caption) { return NumberControl(name, caption, 1, kMostDays, 1); }

}  // namespace

UserInterfacePage::UserInterfacePage()
    : SettingsPage(kTag, "User interface", "System wide settings and options", SettingsPageKind::kConsole) {
  Add({.name = "BackColor",
       .caption = "Background color, when a filter is active",
       .kind = SettingsControlKind::kColour,
       .value = ColourText(0xBBFFFF)});
  Add(Check("DontChangeIfObsolete",
            "Don't change the background color, if "
            "only obsolete members are hidden"));
  Add(Check("GraphRegression", "Regression line in Trend Graphs"));
  Add(Check("Timeline_WeekNo", "Week numbers in calendars"));
  Add(Days("Days_Show", "Days to show by default (tracking and audit)"));
  Add(Check("Main_Remembersize", "Remember window size"));
  Add(Days("Main_TimelineDays", "Days to show by default (information)"));
  Add(Check("Cli_UseBalloonTip", "Show balloon tips instead of normal tips"));
  Add(Check("ShowServerBold", "Highlight servers"));
  Add(Check("FormatBackground", "Format device and user backgrounds"));
  Add(Check("UseBalloon", "Show balloon hints"));
  Add(Check("ShowDetails", "Show details in Dashboard"));
}

void UserInterfacePage::DoLoad(SettingsChannels& channels) {
  const ClientSetupData& settings = channels.Settings();
  SetText("BackColor", ColourText(static_cast<uint32_t>(settings.filterActiveColor)));
  SetChecked("DontChangeIfObsolete", settings.filterIgnoresObsolete);
  SetChecked("GraphRegression", settings.graphRegression);
  SetChecked("Timeline_WeekNo", settings.weekNumbers);
  SetNumber("Days_Show", settings.timelineDays);
  SetChecked("Main_Remembersize", settings.mainSetSize);
  SetNumber("Main_TimelineDays", settings.informationDays);
  SetChecked("Cli_UseBalloonTip", !settings.showHint);
  SetChecked("ShowServerBold", settings.highlightServers);
  SetChecked("FormatBackground", settings.formatMainBackground);
  SetChecked("UseBalloon", settings.balloonHints);
  SetChecked("ShowDetails", settings.showDashboardDetails);
}

void UserInterfacePage::DoApply(SettingsChannels& channels) {
  ClientSetupData& settings = channels.Settings();
  settings.filterActiveColor = static_cast<int32_t>(ParseColour(Value("BackColor")).value_or(0xBBFFFF));
  settings.filterIgnoresObsolete = Checked("DontChangeIfObsolete");
  settings.graphRegression = Checked("GraphRegression");
  settings.weekNumbers = Checked("Timeline_WeekNo");
  settings.timelineDays = static_cast<int32_t>(Number("Days_Show"));
  settings.mainSetSize = Checked("Main_Remembersize");
  settings.showDashboardDetails = Checked("ShowDetails");
  settings.showHint = !Checked("Cli_UseBalloonTip");
  settings.balloonHints = Checked("UseBalloon");
  settings.highlightServers = Checked("ShowServerBold");
  settings.formatMainBackground = Checked("FormatBackground");
  settings.informationDays = static_cast<int32_t>(Number("Main_TimelineDays"));
  // The main window applies both column sets to its lists again.
  if (channels.Posts()) channels.Post(0, 18);
  channels.SaveConsole();
}

bool UserInterfacePage::Press(std::string_view button, SettingsChannels& channels) {
  if (button != "BackColor") return false;
  ConsoleServices* services = channels.Services();
  if (services == nullptr || services->colours == nullptr) return true;
  const uint32_t colour = ParseColour(Value("BackColor")).value_or(0xBBFFFF);
  const RichColour initial{static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                           static_cast<uint8_t>((colour >> 16) & 0xFF)};
  const std::optional<RichColour> chosen = services->colours->Colour(initial, "");
  if (chosen) {
    SetText("BackColor", ColourText(chosen->red | (uint32_t{chosen->green} << 8) | (uint32_t{chosen->blue} << 16)));
  }
  return true;
}

std::unique_ptr<SettingsPage> MakeUserInterfacePage() { return std::make_unique<UserInterfacePage>(); }

}  // namespace qv
