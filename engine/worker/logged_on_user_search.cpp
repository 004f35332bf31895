#include <cstdio>
#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/connectors/interface_boundary.h"
#include "common/records/wmi_object_text.h"
#include "engine/worker/logged_on_user_search.h"
#include "engine/worker/worker_records.h"

namespace qv {
namespace {

std::string Unquoted(std::string value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

// The texts of an array value "{"a", "b"}" in an object text.
std::vector<std::string> ArrayTexts(const std::string& objectText, const std::string& name) {
  std::vector<std::string> texts;
  const size_t at = objectText.find(name + " = {");
  if (at == std::string::npos) return texts;
  const size_t end = objectText.find('}', at);
  std::string current;
  bool inside = false;
  for (size_t i = objectText.find('{', at) + 1; i < end && i < objectText.size(); ++i) {
    const char c = objectText[i];
    if (inside && c == '\\' && i + 1 < end) {
      current += objectText[++i];
    } else if (c == '"') {
      if (inside) texts.push_back(current);
      current.clear();
      inside = !inside;
    } else if (inside) {
      current += c;
    }
  }
  return texts;
}

// The negated Win32 code of a failed connection's HRESULT.
int NegatedWin32(int32_t hresult) {
  const uint32_t code = static_cast<uint32_t>(hresult);
  if ((code & 0xFFFF0000u) == 0x80070000u) return -static_cast<int>(code & 0xFFFF);
  return hresult < 0 ? -static_cast<int>(code & 0xFFFF) : -1;
}

}  // namespace

LoggedOnUserSearch::LoggedOnUserSearch(InterfaceLibraryLocation library, std::string target, uint32_t hostVersionCode)
    : library_(std::move(library)), target_(std::move(target)), hostVersionCode_(hostVersionCode) {}

LoggedOnUserSearch::~LoggedOnUserSearch() = default;

void LoggedOnUserSearch::SetLogin(const std::u16string& user, const std::u16string& password) {
  user_ = user;
  password_ = password;
}

int LoggedOnUserSearch::EnumKey(const std::string& path, std::vector<std::string>* names) {
  if (wmi_ == nullptr) {
    wmi_ = std::make_unique<WorkerWmiRecord>();
    if (!wmi_->Bind(library_)) return -1;
    wmi_->record.osVersion = static_cast<uint16_t>(hostVersionCode_ & 0xFFFF);
  }
  if (wmi_->launch == nullptr) return -1;
  WMI_Interface& record = wmi_->record;
  wmi_->namespacePath = u"\\\\" + Utf8ToUtf16(target_) + u"\\root\\default";
  record.accessText = wmi_->accessText.c_str();
  record.namespacePath = wmi_->namespacePath.c_str();
  record.user = user_.empty() ? nullptr : user_.c_str();
  record.password = user_.empty() ? nullptr : password_.c_str();
  record.operation = 20;
  Variant values[8] = {};
  MakeVariantText(values[0], u"EnumKey");
  MakeVariantText(values[1], u"StdRegProv");
  MakeVariantText(values[2], u"StdRegProv");
  MakeVariantText(values[4], u"hDefKey");
  values[5] = VariantOfUInt32(kUsersHive);
  MakeVariantText(values[6], u"sSubKeyName");
  MakeVariantText(values[7], Utf8ToUtf16(path));
  record.values = values;
  record.valueCount = 8;
  const int launched = wmi_->launch(&record);
  record.values = nullptr;
  record.valueCount = 0;
  for (Variant& value : values) VariantClear(value);
  const std::string out = Utf16ToUtf8(WideTextView(record.outParameters));
  if (launched != 1 || out.empty()) return NegatedWin32(record.result);
  const std::string answer = GetWmiPropertyValue(out, "ReturnValue");
  if (names != nullptr) *names = ArrayTexts(out, "sNames");
  return answer.empty() ? -1 : std::stoi(answer);
}

bool LoggedOnUserSearch::LookupAccount(const std::string& sid, std::string& account, std::string& domain) {
  if (wmi_ == nullptr || wmi_->queryWmi == nullptr) return false;
  for (char c : sid) {
    if (!(c == '-' || c == 'S' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;  // only a SID text goes into the query
    }
  }
  wmi_->namespacePath = u"\\\\" + Utf8ToUtf16(target_) + u"\\root\\cimv2";
  wmi_->query = u"select Name, Domain from Win32_Account where SID = '" + Utf8ToUtf16(sid) + u"'";
  wmi_->user = user_;
  wmi_->password = password_;
  wmi_->record.operation = 0;
  wmi_->Query();
  const std::vector<std::string> objects = wmi_->ResultTexts();
  if (objects.empty()) return false;
  account = Unquoted(GetWmiPropertyValue(objects.front(), "Name"));
  domain = Unquoted(GetWmiPropertyValue(objects.front(), "Domain"));
  return !account.empty();
}

int LoggedOnUserSearch::ReadVolatileEnvironment(const std::string& sid) {
  return EnumKey(sid + "\\Volatile Environment", nullptr);
}

int LoggedOnUserSearch::Find(std::string& account, std::string& domain) {
  account.clear();
  domain.clear();
  std::vector<std::string> keys;
  const int listed = EnumKey("", &keys);
  if (listed < 0) return listed;
  if (listed != 0) return -listed;
  int enumerated = 0;
  bool confirmed = false;
  bool denied = false;
  for (const std::string& key : keys) {
    ++enumerated;
    const bool skipped =
        TextTools::ToLowerAscii(key).find(".default") != std::string::npos || key.find("Classes") != std::string::npos;
    if (skipped) continue;
    unsigned long fields[10] = {};
    int revision = 0;
    unsigned int authority = 0;
    const int read = std::sscanf(key.c_str(), "S-%d-%x-%lu-%lu-%lu-%lu-%lu-%lu-%lu-%lu", &revision, &authority,
                                 &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6],
                                 &fields[7]);
    if (read <= 3) continue;
    std::string foundAccount;
    std::string foundDomain;
    if (!LookupAccount(key, foundAccount, foundDomain)) continue;
    if (account.empty()) {
      account = foundAccount;
      domain = foundDomain;
      confirmed = false;
      denied = false;
    }
    if (foundAccount != account) continue;
    const int session = ReadVolatileEnvironment(key);
    if (session == 0) {
      confirmed = true;
    } else if (session == 5) {
      denied = true;
    } else if (!confirmed && !denied) {
      account.clear();
      domain.clear();
    }
  }
  if (confirmed) return enumerated;
  if (denied) return -5;
  account.clear();
  domain.clear();
  return -enumerated;
}

}  // namespace qv
