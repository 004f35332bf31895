// ComputerFinder::FindLoggedOnUser: the interactive user of an older Windows
// (up to 5.0), whose audit names nobody, read from the machine's user hives.
#include "common/records/audit_records.h"
#include "common/base/text_tools.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/logged_on_user_search.h"

namespace qv {

int ComputerFinder::FindLoggedOnUser() {
  log_ += "Fix Bug #45. ";
  const PK_WMI_Common* result = AuditResult();
  if (result != nullptr && result->osVersion > 0x500FFFFu) {
    log_ += "OS not affected. ";
    return 0;
  }
  log_ += "Search registry for user. ";
  if (result != nullptr && result->userName != nullptr && result->userName[0] != '\0') return 0;
  if (wmi_ != nullptr) {
    wmi_->query = u"select caption from win32_process where caption = 'explorer.exe'";
    const uint32_t ownership = wmi_->record.ownership;
    wmi_->record.ownership &= ~(1u << 5);
    wmi_->Query();
    wmi_->record.ownership = (wmi_->record.ownership & ~(1u << 5)) | (ownership & (1u << 5));
    if (wmi_->ResultTexts().empty()) return 0;
  }
  std::string account;
  std::string domain;
  LoggedOnUserSearch search(env_.library, Target(), settings_->GetValues().hostVersionCode);
  if (audit_ != nullptr) search.SetLogin(audit_->user, audit_->password);
  const int found = search.Find(account, domain);
  if ((found > 0 || found == -5) && (!account.empty() || !domain.empty())) {
    const std::string lowerAccount = TextTools::ToLowerAscii(account);
    userName_ = domain.empty() ? lowerAccount : TextTools::ToLowerAscii(domain) + "\\" + lowerAccount;
    log_ += "User found in registry (" + userName_ + "). ";
    return 1;
  }
  return -2;
}

}  // namespace qv
