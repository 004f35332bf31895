// The "_Security" page's rules, without widgets: the list of logins, the
// details and usage of the selected one, and the devices offered as test
// targets.
//
// The usage tree (LoginList) gets a bold group row "Devices" and "Users"
// (each made at its first member) with one row per node (display name,
// plain image, node id, drawn in colour group 4 when the node has no ping
// result or is offline, else 1), then a bold "Monitors" row with one row per
// monitor name, a bold "Responses" row with one row per response name and a
// bold "Settings" row holding "Default login of the engine" and "Mail
// server" where those use the login: every use the count counts has its
// row, so "Usage count: <n>" and the rows always agree, and Delete, off
// while anything uses the login, says what does.
//
// One thread (the user-interface thread), like the model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/base/counted_array.h"
#include "console/framework/row_tree.h"
#include "console/framework/tova_order.h"

namespace qv {

class DynamicData;
class EngineData;
class MonitorObject;
class ResponseObject;
struct SecurityObject;

inline constexpr const char* kSecurityPageHint =
    "Define logins settings in order for Quorvantis to use alternative logon credentials on selected devices.";
inline constexpr const char* kLoginDisabledSuffix = " [Disabled]";

// The login's caption in the lists: "user | description" (or the user
// alone), then " [Disabled]" when disabled.
std::string LoginListCaption(const SecurityObject& login);

struct LoginItem {
  std::string caption;
  std::int32_t id = 0;
};
// Every login that is not deleted, sorted by caption ignoring ASCII case
// (the list box sorts).
std::vector<LoginItem> LoginItems(const EngineData& model);

inline constexpr const char* kEngineDefaultUseCaption = "Default login of the engine";
inline constexpr const char* kMailServerUseCaption = "Mail server";

// Every use of a login: the count of EngineData::CountSecurityObjectUses
// and what makes it up.
struct LoginUses {
  int count = 0;
  bool engineDefault = false;  // the engine's default login
  bool mailServer = false;     // the mail server's "Connect as"
  CountedArray<DynamicData*> nodes;
  CountedArray<MonitorObject*> monitors;
  CountedArray<ResponseObject*> responses;
};
LoginUses CollectLoginUses(const EngineData& model, std::int32_t id);
// Why the login cannot be deleted: "Cannot be deleted: used by ..." with
// what uses it ("2 devices, 1 monitor and the mail server"); empty when
// nothing does.
std::string LoginInUseText(const LoginUses& uses);

struct LoginDetails {
  bool found = false;
  std::vector<std::string> lines;  // the details memo
  bool disabled = false;           // the memo's face colour
  int uses = 0;
  bool deleteEnabled = false;
  std::string usageText;           // "Usage" or "Usage count: <n>"
  std::string deleteNote;          // LoginInUseText: why Delete is off
};
// The selection handler: fills the usage tree (emptied first) and answers
// the details of the login (found false, usage text "Usage", for none).
LoginDetails ShowLoginDetails(EngineData& model, std::int32_t id, RowTree& usage);

// A double click on a usage row: the user's information window {2, 1, id}
// or, for a device of type 1 to 19, the device's {1, 1, id}; nothing for
// a group or monitor row, another type, or a node the model no longer has.
std::optional<TovaOrderItem> UsageRowOrder(EngineData& model, const TreeRowRecord& row);
// The usage rows in the order of the page's LoginList texts (the rows under
// each group, group by group).
std::vector<RowTree::RowId> UsageRowsInListOrder(const RowTree& usage);

// The devices offered as test targets are a DeviceNameRows
// (name_list_controls.h): sorted by name ignoring ASCII case, users left out.
// The device text of a test: the device's name, or "." (this computer) when
// no device has the id (the Test button's own id is 0).
std::string LoginTestDeviceText(EngineData& model, std::uint32_t deviceId);

}  // namespace qv
