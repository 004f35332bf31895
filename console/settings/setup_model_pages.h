// The engine option pages as the setup wizard applies them when the
// settings window's page objects are not at hand: each page's values are
// taken from the model's settings block as loaded (a new database's
// defaults), the wizard's four values set over them, and each page committed
// as its Apply commits it ("_Engine" for "_Settings", "_Log settings" and
// "_Advanced options"; "_Engine" and "_EngineC" for "_Discovery").
//
// User-interface thread only, like the model.
#pragma once

#include "console/settings/setup_commit.h"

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
