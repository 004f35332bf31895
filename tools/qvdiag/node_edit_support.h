// What the qvdiag commands that edit a device or a user share: message
// boxes that answer yes (the command line is the confirmation) and print
// each box, the "3,7,12" id lists of a scripted selection dialog, the
// window's verdict as a word, and the commit observer's line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/framework/console_services.h"
#include "tools/qvdiag/command_registry.h"
#include "console/information/node_commits.h"

namespace qv {
class EngineData;
}

namespace qvdiag {

class ConfirmingMessages : public qv::MessageBoxService {
 public:
  qv::MessageResult Show(const std::string& text, const std::string& caption, qv::MessageButtons buttons,
                         qv::MessageIcon icon) override;
};

// "3,7,12" (or empty for none); ids 1 to 32767.
std::vector<uint16_t> IdList(const std::string& text);
// "--pairs M:R,...": the pairings the selection dialog keeps beside the
// chosen responses, monitor then response id each.
std::vector<uint16_t> PairList(const std::string& text);
// "nothing", "committed", "failed", "close".
const char* ResultText(qv::NodeEditResult result);
// Prints "commit kind= n= result=" for every record the commits send.
void PrintCommits(qv::NodeCommits& commits);

// "--policy allow|deny": the write-access policy in place of the
// database's, as "commit --policy" takes it. Empty when not given.
std::string TakePolicy(ArgReader& reader);
void ApplyPolicy(qv::EngineData& model, const std::string& policy);

}  // namespace qvdiag
