// What the editor commands of qvdiag share: message boxes answered Yes (or
// OK), each printed as "message text=", and --allowed, which lets this
// console commit whatever the database's write-access list says.
#pragma once

#include <iostream>
#include <string>

#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/port_mappings.h"
#include "console/framework/console_services.h"

namespace qvdiag {

class AnsweringMessages : public qv::MessageBoxService {
 public:
  qv::MessageResult Show(const std::string& text, const std::string&, qv::MessageButtons buttons,
                         qv::MessageIcon) override {
    std::cout << "message text=" << text << "\n";
    last = text;
    return buttons == qv::MessageButtons::kYesNo ? qv::MessageResult::kYes : qv::MessageResult::kOk;
  }
  std::string last;
};

// This console as one the database lets commit (no write-access list and the
// allow policy).
inline void AllowCommits(qv::EngineData& model) {
  model.store.engineOptions &= ~qv::kEngineOptionWriteAccessDeny;
  model.SetPortTable(qv::kPortMapWriteAccess, nullptr);
}

}  // namespace qvdiag
