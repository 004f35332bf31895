// MailObject: one mail as the engine builds it before it is sent: its
// recipients, sender address, own server (or none), subject, login, body
// lines and, for the collected event mails of one response, the count of
// the messages in it with their severity range and longest repetition.
//
// A plain value owned by whoever holds it (the pending list of the cycle,
// or the sending step); not thread-safe.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qv {

struct MailObject {
  std::string recipients;     // addresses separated by ";" or ","
  std::string senderAddress;  // empty: the setting SMTP_Sender
  std::string mailServer;     // empty: the setting SMTP_Server
  std::string subject;
  int32_t loginId = 0;  // the stored login used with the mail's own server
  std::vector<std::string> body;
  int32_t port = -1;  // -1 when the mail names no server
  int32_t messageCount = 1;
  int32_t longestRepetition = 0;
  int32_t lowestSeverity = std::numeric_limits<int32_t>::max();
  int32_t highestSeverity = 0;
  int32_t groupKey = 0;  // 0: never collected with others

  bool NamesOwnServer() const { return !mailServer.empty(); }
};

}  // namespace qv
