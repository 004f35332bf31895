#include "console/settings/settings_page.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/model/engine_data.h"
#include "common/settings/registry_server.h"
#include "console/framework/client_setup_data.h"
#include "console/settings/settings_channels.h"
#include "console/tools/service_settings_access.h"

namespace qv {
namespace {

// The kinds whose value Apply stores.
bool StoredKind(SettingsControlKind kind) {
  switch (kind) {
    case SettingsControlKind::kText:
    case SettingsControlKind::kNumber:
    case SettingsControlKind::kCheck:
    case SettingsControlKind::kChoice:
    case SettingsControlKind::kColour:
      return true;
    case SettingsControlKind::kLabel:
    case SettingsControlKind::kList:
    case SettingsControlKind::kButton:
      break;
  }
  return false;
}

std::optional<int64_t> ParseNumber(const std::string& text) {
  int64_t number = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return number;
}

}  // namespace

SettingsControl CheckControl(std::string name, std::string caption, bool checked) {
  return {.name = std::move(name),
          .caption = std::move(caption),
          .kind = SettingsControlKind::kCheck,
          .value = checked ? "1" : "0"};
}

SettingsControl NoteControl(std::string name, std::string text, std::string box) {
  return {.name = std::move(name), .kind = SettingsControlKind::kLabel, .value = std::move(text), .box = std::move(box)};
}

SettingsControl NumberControl(std::string name, std::string caption, int64_t minimum, int64_t maximum, int64_t value) {
  return {.name = std::move(name),
          .caption = std::move(caption),
          .kind = SettingsControlKind::kNumber,
          .value = std::to_string(value),
          .minimum = minimum,
          .maximum = maximum};
}

std::optional<uint32_t> ParseColour(std::string_view text) {
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  uint32_t colour = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data() + 2, end, colour, 16);
  if (error != std::errc() || at != end || colour > 0xFFFFFF) return std::nullopt;
  return colour;
}

std::string ColourText(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", colour & 0xFFFFFFu);
  return text;
}

SettingsPage::SettingsPage(int32_t tag, std::string caption, std::string hint, SettingsPageKind kind)
    : tag_(tag), caption_(std::move(caption)), hint_(std::move(hint)), kind_(kind) {}

std::string SettingsPage::DisplayCaption() const {
  std::string shown = caption_;
  std::erase(shown, '_');
  return shown;
}

SettingsPageState SettingsPage::State(const ClientSetupData& settings) const {
  switch (kind_) {
    case SettingsPageKind::kConsole:
      return {true, true, false};
    case SettingsPageKind::kInformation:
      return {true, false, settings.IsChangeDenied()};
    case SettingsPageKind::kService:
      break;
  }
  const bool denied = settings.IsChangeDenied();
  return {!denied, !denied, denied};
}

void SettingsPage::KeepReadSettings(SettingsChannels& channels) {
  readBlock_ = channels.Model().store;
  serviceRead_.reset();
  if (const RegistryServer* server = ServiceSettingsServer(channels.Settings())) serviceRead_ = server->Settings();
}

void SettingsPage::Load(SettingsChannels& channels) {
  KeepReadSettings(channels);
  DoLoad(channels);
  loaded_ = true;
  KeepValues();
}

void SettingsPage::Apply(SettingsChannels& channels) {
  if (!loaded_) {
    channels.Refuse("The page was not loaded");
    return;
  }
  channels.BeginApply(&readBlock_, serviceRead_ ? &*serviceRead_ : nullptr);
  DoApply(channels);
  channels.EndApply();
  if (channels.Result().Saved()) {
    KeepValues();
    KeepReadSettings(channels);
  }
}

void SettingsPage::KeepValues() {
  savedValues_.clear();
  for (const SettingsControl& control : controls_) {
    if (StoredKind(control.kind) && control.stored) savedValues_.emplace_back(control.name, control.value);
  }
}

bool SettingsPage::Edited() const {
  if (!loaded_) return false;
  if (EditedBesideControls()) return true;
  for (const auto& [name, value] : savedValues_) {
    const SettingsControl* control = Control(name);
    if (control != nullptr && control->value != value) return true;
  }
  return false;
}

bool SettingsPage::Press(std::string_view, SettingsChannels&) { return false; }

void SettingsPage::Changed(const SettingsControl&, SettingsChannels*) {}

const SettingsControl* SettingsPage::Control(std::string_view name) const {
  auto found = std::find_if(controls_.begin(), controls_.end(),
                            [name](const SettingsControl& control) { return control.name == name; });
  return found == controls_.end() ? nullptr : &*found;
}

std::string SettingsPage::Value(std::string_view name) const {
  const SettingsControl* control = Control(name);
  return control != nullptr ? control->value : std::string();
}

bool SettingsPage::Set(std::string_view name, const std::string& value, SettingsChannels* channels) {
  if (Control(name) == nullptr) return false;
  SettingsControl& control = At(name);
  switch (control.kind) {
    case SettingsControlKind::kText:
      break;
    case SettingsControlKind::kNumber: {
      const std::optional<int64_t> number = ParseNumber(value);
      if (!number || *number < control.minimum || *number > control.maximum) return false;
      break;
    }
    case SettingsControlKind::kCheck:
      if (value != "0" && value != "1") return false;
      break;
    case SettingsControlKind::kChoice: {
      const std::optional<int64_t> index = ParseNumber(value);
      if (!index || *index < 0 || *index >= static_cast<int64_t>(control.choices.size())) return false;
      break;
    }
    case SettingsControlKind::kColour:
      if (!ParseColour(value)) return false;
      break;
    case SettingsControlKind::kList: {
      if (value.empty()) break;
      const std::optional<int64_t> row = ParseNumber(value);
      if (!row || *row < 0 || *row >= static_cast<int64_t>(control.choices.size())) return false;
      break;
    }
    case SettingsControlKind::kLabel:
    case SettingsControlKind::kButton:
      return false;
  }
  control.value = value;
  Changed(control, channels);
  return true;
}

SettingsControl& SettingsPage::Add(SettingsControl control) {
  controls_.push_back(std::move(control));
  return controls_.back();
}

SettingsControl& SettingsPage::At(std::string_view name) {
  auto found = std::find_if(controls_.begin(), controls_.end(),
                            [name](const SettingsControl& control) { return control.name == name; });
  if (found == controls_.end()) throw std::logic_error("settings page without control " + std::string(name));
  return *found;
}

bool SettingsPage::Checked(std::string_view name) const { return Value(name) == "1"; }

int64_t SettingsPage::Number(std::string_view name) const { return ParseNumber(Value(name)).value_or(0); }

void SettingsPage::SetChecked(std::string_view name, bool checked) { At(name).value = checked ? "1" : "0"; }

void SettingsPage::SetNumber(std::string_view name, int64_t number) { At(name).value = std::to_string(number); }

void SettingsPage::SetText(std::string_view name, std::string text) { At(name).value = std::move(text); }

}  // namespace qv
