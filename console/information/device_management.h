// The live labels of the device window's _Management page: the warranty
// state and the current value, computed from what the page's controls hold
// (a scratch record with fresh defaults, never the device copy), so they
// follow every change before Apply.
//
// Stateless; safe from any thread.
#pragma once

#include <string>

#include "platform/date_time.h"

namespace qv {

class Audit_Information;
struct DeviceSettingsForm;

struct ManagementLabels {
  std::string warranty;  // "Yes, until <date>", "No, ended <date>" or "n/a"
  bool warrantyBold = false;
  std::string currentValue;  // "Current value: <grouped> <currency>", or empty
};

// DeviceSummary: the device name and an empty line, then with an audit
// "Vendor: ", "Model: " and "ID: " (the serial id), one a line.
std::string ManagementSummaryText(const std::string& deviceName, const Audit_Information* audit);

// UpdateCurrentValue against `now`, with the database's currency symbol.
// Without a purchase date the warranty reads "n/a".
ManagementLabels ManagementLabelsOf(const DeviceSettingsForm& form, DateTime now, const std::string& currency);

}  // namespace qv
