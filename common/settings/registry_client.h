// RegistryClient: opens the system's registry key itself ("\Software\KX
// Software\Quorvantis Pro", no subkey) for the console's own settings and
// leaves it open: the caller reads and writes values through OpenRegistry()
// and ends with Close.
//
// Used by one thread at a time; the key stays open between Run and Close.
#pragma once

#include <cstdint>
#include <string>

#include "common/settings/registry_base.h"

namespace qv {

class RegistryClient : public RegistryBase {
 public:
  RegistryClient();
  ~RegistryClient() override;

  // Stores `create` (whether the key may be created) and runs the read
  // without the commit pass; the key then stays open. Below 1: not opened.
  int Run(bool create) override;
  // Opens the key on `server`; 1 on success, else OpenKey's answer.
  int Read(const std::string& server, int mode, uint32_t identityLow, uint32_t identityHigh) override;
  // The console's settings have no defaults here.
  void SetDefaults(int flag) override;

  int Close() { return CloseKey(0); }
};

}  // namespace qv
