// The ping result word of a device or user record: bits 0-11 the round-trip
// time in milliseconds (0 to 4095), bits 12-14 the number of echo attempts
// (0 to 7), bit 15 offline. The word 0 means "no ping result yet". A record is
// online when its word is not 0 and bit 15 is clear; for a user record the
// same word carries the logged-on state.
//
// Free functions on a word the caller holds; no state, safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

inline constexpr uint16_t kPingTimeMask = 0x0FFF;
inline constexpr uint16_t kPingAttemptsMask = 0x7000;
inline constexpr int kPingAttemptsShift = 12;
inline constexpr uint16_t kPingOfflineBit = 0x8000;

// Bit 15 = not online, the other bits kept; an attempts field that was 0
// before the call becomes 1.
void SetPingOnline(uint16_t& word, bool online);
// Bits 0-11 = the milliseconds masked to 12 bits (5000 stores 904); bits 12-15
// kept; an attempts field that was 0 becomes 1.
void SetPingTime(uint16_t& word, int milliseconds);
// Bits 12-14 = the count masked to 3 bits; all other bits kept.
void SetPingAttempts(uint16_t& word, int count);

// "Ping result not set" for 0, "Offline" for bit 15, else "<ms>ms"; with
// showAttempts and more than one attempt " (<n> attempts)" is appended.
std::string PingResultText(uint16_t word, bool showAttempts);

constexpr bool PingIsOnline(uint16_t word) { return word != 0 && (word & kPingOfflineBit) == 0; }
// True when the word carries a result that says offline (bit 15); a word of 0
// is neither online nor offline.
constexpr bool PingIsOffline(uint16_t word) { return (word & kPingOfflineBit) != 0; }
constexpr int PingMilliseconds(uint16_t word) { return word & kPingTimeMask; }
constexpr int PingAttempts(uint16_t word) { return (word & kPingAttemptsMask) >> kPingAttemptsShift; }

}  // namespace qv
