// The Overview page of the device information window without its widgets:
// what each label shows (text, colour, hint, struck out), the caption of the
// system box, and which icons show with which image and hint, computed from
// the device copy, the model (user, host, domain and monitor records) and
// the device's newest audit.
//
// Also DeviceVirtualMachineVendor, which the timeline and the audit page
// share.
//
// Reads the model and never changes it; not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/object_id.h"

namespace qv {

class Audit_Information;
class DomainWorkGroup;
class DynamicData;
class EngineData;

// The maker of a virtual machine by the object id's 48-bit value
// (SystemTools::VirtualMachineVendor); empty when no maker matches.
std::string DeviceVirtualMachineVendor(const ObjectId& objectId);

// A user as the window names it: "full name (name)" with a description,
// else the name.
std::string UserCaption(const DynamicData& user);

enum class OverviewColour { kWindowText, kRed, kGreyText, kBlue };
// The colour as red, green and blue in 0xRRGGBB: window text black, red,
// grey text 0x808080, blue.
uint32_t OverviewColourRgb(OverviewColour colour);

struct OverviewLabel {
  std::string name;  // the form's name ("Info_CPU")
  std::string text;
  OverviewColour colour = OverviewColour::kWindowText;
  std::string hint;
  bool strikeOut = false;
};

struct OverviewIcon {
  std::string name;  // the form's name ("ToolUSB")
  bool visible = true;
  bool enabled = true;
  int image = -1;  // in the shared image list; -1: the form's own
  std::string hint;
};

struct DeviceOverview {
  std::vector<OverviewLabel> labels;
  std::vector<OverviewIcon> icons;
  std::string systemCaption;  // the box SysBox

  // The label or icon of that name; null when none.
  const OverviewLabel* Label(std::string_view name) const;
  const OverviewIcon* Icon(std::string_view name) const;
};

// The status text of the page.
inline constexpr const char* kOverviewStatusText = "Device overview. Tip: Click on a label to copy the value to the clipboard";

// OverviewShow's values. `domain` is the device's domain (may be null),
// `audit` its newest audit (null: none). The Remote Desktop icon shows for a
// device that offers it when `remoteDesktopClient`: the client's program
// is found on this machine.
DeviceOverview OverviewOf(const DynamicData& device, EngineData& model, const DomainWorkGroup* domain,
                          const Audit_Information* audit, bool remoteDesktopClient);

}  // namespace qv
