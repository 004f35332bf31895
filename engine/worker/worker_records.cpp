#include "engine/worker/worker_records.h"

#include <algorithm>

namespace qv {
namespace {

const char16_t* BufferOrNull(const std::u16string& text) { return text.empty() ? nullptr : text.c_str(); }

void Wipe(std::u16string& secret) {
  std::fill(secret.begin(), secret.end(), u'\0');
  secret.clear();
}

}  // namespace

WorkerAuditRecord::~WorkerAuditRecord() {
  Clean();
  if (library != nullptr) UnbindAuditInterface(library);
  Wipe(password);
}

int WorkerAuditRecord::Clean() {
  if (clean == nullptr) return 0;
  if (record.result == nullptr && record.resultText == nullptr && record.session == nullptr &&
      record.collector == nullptr) {
    return 1;
  }
  return clean(&record);
}

void WorkerAuditRecord::LinkBuffers() {
  record.accessText = accessText.c_str();
  record.target = BufferOrNull(target);
  record.computerName = BufferOrNull(computerName);
  record.user = BufferOrNull(user);
  record.password = user.empty() ? nullptr : password.c_str();
}

WorkerWmiRecord::~WorkerWmiRecord() {
  if (cleanMemory != nullptr) cleanMemory(&record, 1, 1);
  if (library != nullptr) UnbindWmiInterface(library);
  Wipe(password);
}

bool WorkerWmiRecord::Bind(const InterfaceLibraryLocation& where) {
  if (library != nullptr) return true;
  library = BindWmiInterface(&launch, &queryWmi, &cleanMemory, where);
  return library != nullptr;
}

int WorkerWmiRecord::Query() {
  if (queryWmi == nullptr) return -1;
  if (cleanMemory != nullptr && record.results != nullptr) cleanMemory(&record, 0, 0);
  record.accessText = accessText.c_str();
  record.queryOrPath = query.c_str();
  record.namespacePath = namespacePath.c_str();
  record.user = BufferOrNull(user);
  record.password = user.empty() ? nullptr : password.c_str();
  record.queryKind = 1;
  return queryWmi(&record);
}

std::vector<std::string> WorkerWmiRecord::ResultTexts() const {
  std::vector<std::string> texts;
  for (const ResultNode* node = record.results; node != nullptr; node = node->next) {
    texts.emplace_back(node->text == nullptr ? "" : node->text);
  }
  return texts;
}

}  // namespace qv
