// The "Connect as" drop-down lists of "_Settings" (the engine's default
// login) and "Mail server" (the mail login): the model's run-as logins as
// EngineData::FillRunAsComboBox lists them, put into a page's drop-down
// control, each item carrying its login id (SettingsControl::choiceIds).
//
// A page fills its list whenever it loads and whenever the console takes
// over a new model, selecting by id: the stored login at a load, the one the
// user chose since (if any) after a take-over, so that a list whose logins
// changed never shows one login while the page stores another. A stored id
// that no item carries (the login was deleted) selects nothing; the page
// says so and, with nothing chosen, keeps the stored id.
//
// User-interface thread only, like the model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/settings/settings_page.h"

namespace qv {

class EngineData;

// Fills `control` with "<firstText>" (id 0), "None (Run as)" and the logins
// usable for WMI, SNMP or mail, and selects the item of `id`. False when no
// item carries it (nothing is selected then).
bool FillLoginChoices(SettingsControl& control, const EngineData& model, int64_t id, const std::string& firstText);

// The id of the item selected in `control`; none when nothing is selected.
std::optional<int64_t> ChosenId(const SettingsControl& control);

// What a page says of a stored login that its list no longer offers.
std::string MissingLoginText(std::string_view caption, int64_t id);

}  // namespace qv
