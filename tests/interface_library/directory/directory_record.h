// Search records for the directory tests: an LDAP_Structure with its
// attribute names and person record, released whole when the object goes.
#pragma once

#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/connectors/interface_boundary.h"

namespace qv::test {

class DirectoryRecord {
 public:
  explicit DirectoryRecord(std::vector<std::u16string> names = {}) {
    SetNames(std::move(names));
    record.person = &person;
  }
  ~DirectoryRecord() {
    FreeWideText(record.resultText);
    FreePersonTexts(person);
  }
  DirectoryRecord(const DirectoryRecord&) = delete;
  DirectoryRecord& operator=(const DirectoryRecord&) = delete;

  void SetNames(std::vector<std::u16string> names) {
    names_ = std::move(names);
    pointers_.clear();
    for (const std::u16string& name : names_) pointers_.push_back(name.c_str());
    record.attributeNames = pointers_.data();
    record.attributeCount = static_cast<int32_t>(pointers_.size());
  }
  // The result text (UTF-8), empty when none.
  std::string Rows() const {
    return record.resultText == nullptr ? std::string() : Utf16ToUtf8(WideTextView(record.resultText));
  }
  static std::string Text(const char16_t* text) {
    return text == nullptr ? std::string() : Utf16ToUtf8(WideTextView(text));
  }
  // Frees every text of a person record and clears the record.
  static void FreePersonTexts(LDAP_UserData& data) {
    for (char16_t** field : {&data.badLoginAddress, &data.department, &data.description, &data.division,
                             &data.emailAddress, &data.employeeId, &data.faxNumber, &data.firstName, &data.fullName,
                             &data.homeDirectory, &data.homePage, &data.languages, &data.lastName,
                             &data.loginScript, &data.loginWorkstations, &data.manager, &data.groups,
                             &data.namePrefix, &data.nameSuffix, &data.officeLocations, &data.otherName,
                             &data.postalAddresses, &data.postalCodes, &data.profile, &data.seeAlso,
                             &data.telephoneHome, &data.telephoneMobile, &data.telephoneNumber,
                             &data.telephonePager, &data.title, &data.homeDrive, &data.homeMdb, &data.homeMta,
                             &data.company, &data.comment, &data.samAccountName, &data.userPrincipalName}) {
      FreeWideText(*field);
      *field = nullptr;
    }
    data = LDAP_UserData{};
  }

  LDAP_Structure record{};
  LDAP_UserData person{};

 private:
  std::vector<std::u16string> names_;
  std::vector<const char16_t*> pointers_;
};

}  // namespace qv::test
