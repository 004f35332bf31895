#include "common/records/ping_result.h"

namespace qv {
namespace {

// An attempts field that was 0 before a result was written becomes 1: a
// result was obtained with at least one attempt.
uint16_t WithAtLeastOneAttempt(uint16_t word, uint16_t before) {
  if ((before & kPingAttemptsMask) == 0) word = static_cast<uint16_t>(word | (1u << kPingAttemptsShift));
  return word;
}

}  // namespace

void SetPingOnline(uint16_t& word, bool online) {
  const uint16_t before = word;
  uint16_t next = online ? static_cast<uint16_t>(word & ~kPingOfflineBit) : static_cast<uint16_t>(word | kPingOfflineBit);
  word = WithAtLeastOneAttempt(next, before);
}

void SetPingTime(uint16_t& word, int milliseconds) {
  const uint16_t before = word;
  const uint16_t next = static_cast<uint16_t>((word & ~kPingTimeMask) | (static_cast<unsigned>(milliseconds) & kPingTimeMask));
  word = WithAtLeastOneAttempt(next, before);
}

void SetPingAttempts(uint16_t& word, int count) {
  word = static_cast<uint16_t>((word & ~kPingAttemptsMask) |
                               ((static_cast<unsigned>(count) & 0x7u) << kPingAttemptsShift));
}

std::string PingResultText(uint16_t word, bool showAttempts) {
  if (word == 0) return "Ping result not set";
  std::string text = PingIsOffline(word) ? std::string("Offline") : std::to_string(PingMilliseconds(word)) + "ms";
  if (showAttempts && PingAttempts(word) > 1) text += " (" + std::to_string(PingAttempts(word)) + " attempts)";
  return text;
}

}  // namespace qv
