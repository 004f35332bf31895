// The engine option pages as the setup wizard applies them: the settings
// window's own page objects "_Settings", "_Log settings", "_Discovery" and
// "_Advanced options", each loaded from the model (a new database's block
// holds the defaults), the wizard's four values set over what loaded, and
// applied as its Apply button applies it: commit "_Engine" for each, and
// "_EngineC" for "_Discovery". A page is never applied unloaded, so a new
// database keeps its defaults (a ping time-out of 1000 ms, trend statistics,
// the service log, probing all devices) for every control the wizard does
// not set.
//
// The pages' own write of the service settings to "\Commit" does not count
// here: the wizard writes them after the pages (a new database's settings
// were never read, so the pages skip that write).
//
// User-interface thread only, like the model.
#pragma once

#include "console/setup/setup_commit.h"

namespace qv {

class ClientSetupData;

class ModelSetupPages final : public SetupPageApplier {
 public:
  explicit ModelSetupPages(ClientSetupData& client) : client_(client) {}
  bool ApplySetupPages(const SetupEngineValues& values, std::string& reason) override;

 private:
  ClientSetupData& client_;
};

}  // namespace qv
