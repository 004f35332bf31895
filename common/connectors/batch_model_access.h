// What the batch engine reads of the model (EngineData): the workers'
// settings and a device's WMI login. Kept apart from the engine so that the
// model's headers and the interface library's boundary records, whose audit
// names overlap, never meet in one translation unit.
//
// Thread-safety: none; the model's thread (the user-interface thread) only.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class EngineData;

struct BatchModelSettings {
  bool preferIPv6 = false;       // EngineData::PrefersIPv6
  uint16_t versionWord = 0;      // the settings block's host-server code
  uint32_t probeTimeoutMs = 0;   // the settings block's ping and TCP probe time-out; 0 unset
};

// The defaults for a null model.
BatchModelSettings ReadBatchModelSettings(const EngineData* model);

// The login of the device (or user) named `host` in any domain, resolved for
// its WMI use alone: true with the user and password filled, false when no
// node has the name or no usable login resolves.
bool FindDeviceWmiLogin(EngineData& model, const std::string& host, std::u16string& user, std::u16string& password);
// The user name of the SNMP-usable login of the device named `host`, which
// SNMP jobs with device security take as the community; false when the
// device has none. `loginLabel` (may be null) gets the login as a window
// may name it: its description, or "login #<id>" without one (never the
// user name, which is the community).
bool FindDeviceSnmpCommunity(EngineData& model, const std::string& host, std::u16string& community,
                             std::string* loginLabel = nullptr);

}  // namespace qv
