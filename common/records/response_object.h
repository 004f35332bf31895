// ResponseObject: what the system does when a monitor raises an event (send a
// mail, write a log entry, start a program, shut a machine down), with its
// trigger conditions (severity, occurrence, duration), filters and action
// data.
//
// The record is a fixed 1536-byte image (ResponseImage) stored whole in the
// database and sent whole in "Response" commit records. Two slots of the image
// cannot hold what they held in memory: the owned list at 464 and the chain
// link at 504 live beside the image, and both slots hold 0 in the image. A
// chain is owned by its first response.
//
// Not thread-safe: one thread at a time uses a response and its chain. The
// free functions are stateless.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/base/time_tag.h"
#include "common/records/record_chain.h"

namespace qv {

static_assert(std::endian::native == std::endian::little, "stored records are little-endian images");

class EventObject;
class MonitorObject;

inline constexpr std::size_t kResponseRecordSize = 1536;
inline constexpr std::uint32_t kResponseDefaultMailPort = 25;
inline constexpr int kResponseImageIndex = 33;
inline constexpr std::size_t kResponseNameMaxLength = 31;

// Kinds.
inline constexpr std::uint8_t kResponseKindMail = 1;
inline constexpr std::uint8_t kResponseKindLog = 2;
inline constexpr std::uint8_t kResponseKindProcess = 3;
inline constexpr std::uint8_t kResponseKindShutdown = 4;

// Option word (offset 28).
inline constexpr std::uint32_t kResponsePaused = 1u << 0;
inline constexpr std::uint32_t kResponseAllConditions = 1u << 2;
inline constexpr std::uint32_t kResponseOwnMailServer = 1u << 4;
inline constexpr std::uint32_t kResponseTriggerSeverity = 1u << 8;
inline constexpr std::uint32_t kResponseTriggerOccurrence = 1u << 9;
inline constexpr std::uint32_t kResponseTriggerDuration = 1u << 10;
inline constexpr std::uint32_t kResponseTriggerEventFlag = 1u << 11;
inline constexpr std::uint32_t kResponseIgnoreDeviceEvents = 1u << 16;
inline constexpr std::uint32_t kResponseIgnoreUserEvents = 1u << 17;
inline constexpr std::uint32_t kResponseApprovedPairsOnly = 1u << 28;
inline constexpr std::uint32_t kResponseTemplate = 1u << 30;
inline constexpr std::uint32_t kResponseDeleted = 1u << 31;

struct ResponseImage {
  std::uint64_t locator;       // 0
  std::uint8_t unsettled8[8];  // 8: kept by the receiver with the locator
  std::int16_t id;             // 16: -1 for a new response
  std::uint16_t severity;      // 18: threshold, 1 to 99
  std::uint16_t revision;      // 20: 0 = never saved
  std::int16_t occurrence;     // 22: threshold, 1 to 99 consecutive scans
  std::int16_t duration;       // 24: threshold, 1 to 999 minutes
  std::uint8_t kind;           // 26
  std::uint8_t unsettled27;
  std::uint32_t options;             // 28
  std::uint32_t loginId;             // 32: login for the own mail server; 0 = the default
  TimeTag created;                   // 36
  TimeTag modified;                  // 40
  char name[32];                     // 44: at most 31 bytes are entered
  char mailServer[64];               // 76
  char mailSender[64];               // 140
  std::uint32_t mailPort;            // 204
  char responseText[256];            // 208: at most 255 bytes
  std::uint32_t listSlot;            // 464: always 0, the list lives in ResponseObject
  std::uint16_t maxParameterLength;  // 468: process; 0 = not checked
  std::uint8_t unsettled470[34];
  std::uint32_t next;  // 504: always 0, the link lives in ResponseObject
  std::uint8_t unsettled508[4];
  char targets[1024];  // 512: mail recipients, or the process comma text
};
static_assert(sizeof(ResponseImage) == kResponseRecordSize);
static_assert(std::is_trivially_copyable_v<ResponseImage>);
static_assert(offsetof(ResponseImage, locator) == 0);
static_assert(offsetof(ResponseImage, unsettled8) == 8);
static_assert(offsetof(ResponseImage, id) == 16);
static_assert(offsetof(ResponseImage, severity) == 18);
static_assert(offsetof(ResponseImage, revision) == 20);
static_assert(offsetof(ResponseImage, occurrence) == 22);
static_assert(offsetof(ResponseImage, duration) == 24);
static_assert(offsetof(ResponseImage, kind) == 26);
static_assert(offsetof(ResponseImage, unsettled27) == 27);
static_assert(offsetof(ResponseImage, options) == 28);
static_assert(offsetof(ResponseImage, loginId) == 32);
static_assert(offsetof(ResponseImage, created) == 36);
static_assert(offsetof(ResponseImage, modified) == 40);
static_assert(offsetof(ResponseImage, name) == 44);
static_assert(offsetof(ResponseImage, mailServer) == 76);
static_assert(offsetof(ResponseImage, mailSender) == 140);
static_assert(offsetof(ResponseImage, mailPort) == 204);
static_assert(offsetof(ResponseImage, responseText) == 208);
static_assert(offsetof(ResponseImage, listSlot) == 464);
static_assert(offsetof(ResponseImage, maxParameterLength) == 468);
static_assert(offsetof(ResponseImage, unsettled470) == 470);
static_assert(offsetof(ResponseImage, next) == 504);
static_assert(offsetof(ResponseImage, unsettled508) == 508);
static_assert(offsetof(ResponseImage, targets) == 512);

// One event that the response is to answer, collected by the engine in the
// response's own list. The pointers are not owned.
struct ResponseMatch {
  const EventObject* event = nullptr;
  const MonitorObject* monitor = nullptr;
  std::uint32_t source = 0;  // the event's source word (bit 31: a domain)
};

// 1 "Email", 2 "Log", 3 "Process", 4 "Shutdown", any other "Unknown".
std::string ResponseKindName(int kind);
// Whether a response of `kind` is kept (named above); a commit of any other
// kind is dropped where it is applied.
bool IsKnownResponseKind(std::int64_t kind);
// The long text of the kind; "The response is unknown" for kinds without one.
std::string ResponseKindDescription(int kind);

class ResponseObject : public RecordChain<ResponseObject> {
 public:
  ResponseObject();   // all 1536 bytes 0, an empty list
  ResponseObject(const ResponseObject&) = delete;
  ResponseObject& operator=(const ResponseObject&) = delete;

  // A response read from its 1536 stored bytes, with a new empty list; null
  // when the size is wrong. The stored list and next slots are never read.
  static std::unique_ptr<ResponseObject> FromBytes(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, kResponseRecordSize> ToBytes() const;

  ResponseImage& Image() { return image_; }
  const ResponseImage& Image() const { return image_; }
  std::int16_t Id() const { return image_.id; }
  std::uint8_t Kind() const { return image_.kind; }
  bool HasOption(std::uint32_t bit) const { return (image_.options & bit) != 0; }

  ResponseObject* Next() { return NextRecord(); }
  const ResponseObject* Next() const { return NextRecord(); }
  std::unique_ptr<ResponseObject> SetNext(std::unique_ptr<ResponseObject> next);

  std::vector<ResponseMatch>& Matches() { return matches_; }
  const std::vector<ResponseMatch>& Matches() const { return matches_; }

  std::string GetName() const;
  void SetName(std::string_view name);  // at most 31 bytes
  // The name, with one leading blank for a template response.
  std::string ListCaption() const;
  std::string MailServerName() const;
  std::string MailSender() const;
  std::string Targets() const;
  std::string ResponseText() const;
  void SetMailServerName(std::string_view text);  // at most 64 bytes
  void SetMailSender(std::string_view text);      // at most 64 bytes
  void SetTargets(std::string_view text);         // at most 1024 bytes
  void SetResponseText(std::string_view text);    // at most 255 bytes
  // Process responses: the targets as a comma text of program, start folder
  // and parameters.
  void SetProcess(std::string_view program, std::string_view directory, std::string_view parameters);

  // HTML fragment of the action (mail and process responses; "" otherwise).
  std::string ActionDescription() const;
  // "Triggers: " when withPrefix, then one sentence per trigger condition.
  std::string TriggerDescription(bool withPrefix) const;
  int ImageIndex() const { return kResponseImageIndex; }

 private:
  ResponseImage image_;
  std::vector<ResponseMatch> matches_;
};

}  // namespace qv
