#include "common/records/response_object.h"

#include <cstring>

#include "common/base/comma_text.h"
#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"

namespace qv {

namespace {

constexpr const char* kCodeSpan = "<span style='font-family: sans-serif'>";

template <std::size_t N>
void StoreCapped(char (&field)[N], std::size_t maxBytes, std::string_view text) {
  std::memset(field, 0, N);
  StoreFixedText(field, maxBytes, text);
}

}  // namespace

std::string ResponseKindName(int kind) {
  switch (kind) {
    case kResponseKindMail: return "Email";
    case kResponseKindLog: return "Log";
    case kResponseKindProcess: return "Process";
    case kResponseKindShutdown: return "Shutdown";
    default: return "Unknown";
  }
}

bool IsKnownResponseKind(std::int64_t kind) {
  return kind >= 0 && kind <= 255 && ResponseKindName(static_cast<int>(kind)) != "Unknown";
}

std::string ResponseKindDescription(int kind) {
  switch (kind) {
    case kResponseKindMail:
      return "A response that will send an email with the event message to one or more email recipients.";
    case kResponseKindProcess:
      return "Use this response to start an external process.\r\n"
             "An external process can be an application, a batch file, a command or any other process that can be "
             "executed - for instance a VBScript that starts an automated failover process.";
    default: return "The response is unknown";
  }
}

ResponseObject::ResponseObject() : image_{} {}

std::unique_ptr<ResponseObject> ResponseObject::FromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kResponseRecordSize) return nullptr;
  auto response = std::make_unique<ResponseObject>();
  std::memcpy(&response->image_, bytes.data(), kResponseRecordSize);
  response->image_.listSlot = 0;
  response->image_.next = 0;
  return response;
}

std::array<std::uint8_t, kResponseRecordSize> ResponseObject::ToBytes() const {
  std::array<std::uint8_t, kResponseRecordSize> bytes;
  std::memcpy(bytes.data(), &image_, kResponseRecordSize);
  std::memset(bytes.data() + offsetof(ResponseImage, listSlot), 0, sizeof(image_.listSlot));
  std::memset(bytes.data() + offsetof(ResponseImage, next), 0, sizeof(image_.next));
  return bytes;
}

std::unique_ptr<ResponseObject> ResponseObject::SetNext(std::unique_ptr<ResponseObject> next) {
  return ExchangeNext(std::move(next));
}

std::string ResponseObject::GetName() const { return ReadFixedText(image_.name); }
void ResponseObject::SetName(std::string_view name) { StoreCapped(image_.name, kResponseNameMaxLength, name); }

std::string ResponseObject::ListCaption() const {
  if (!HasOption(kResponseTemplate)) return GetName();
  std::string caption(1, ' ');
  caption += GetName();
  return caption;
}

std::string ResponseObject::MailServerName() const { return ReadFixedText(image_.mailServer); }
std::string ResponseObject::MailSender() const { return ReadFixedText(image_.mailSender); }
std::string ResponseObject::Targets() const { return ReadFixedText(image_.targets); }
std::string ResponseObject::ResponseText() const { return ReadFixedText(image_.responseText); }
void ResponseObject::SetMailServerName(std::string_view text) { StoreFixedText(image_.mailServer, text); }
void ResponseObject::SetMailSender(std::string_view text) { StoreFixedText(image_.mailSender, text); }
void ResponseObject::SetTargets(std::string_view text) { StoreFixedText(image_.targets, text); }
void ResponseObject::SetResponseText(std::string_view text) { StoreCapped(image_.responseText, 255, text); }

void ResponseObject::SetProcess(std::string_view program, std::string_view directory, std::string_view parameters) {
  SetTargets(ComposeCommaText({std::string(program), std::string(directory), std::string(parameters)}));
}

std::string ResponseObject::ActionDescription() const {
  std::string text;
  switch (image_.kind) {
    case kResponseKindMail:
      // Addresses, server name and command line are written as text, never
      // as markup.
      text = std::string("Send to: ") + kCodeSpan + TextTools::EscapeHtml(Targets()) + "</span>. ";
      if (HasOption(kResponseOwnMailServer)) text += "Mailserver: <i>" + TextTools::EscapeHtml(MailServerName()) + "</i>";
      break;
    case kResponseKindProcess: {
      const std::vector<std::string> items = ParseCommaText(Targets());
      const auto item = [&items](std::size_t i) { return i < items.size() ? items[i] : std::string(); };
      const std::string program = TextTools::EscapeHtml(item(0));
      const std::string directory = TextTools::EscapeHtml(item(1));
      const std::string parameters = TextTools::EscapeHtml(item(2));
      text = std::string("Execute: ") + kCodeSpan + program + "</span> ";
      if (!parameters.empty()) text += std::string(". Parameters: ") + kCodeSpan + parameters + "</span> ";
      if (!directory.empty()) text += std::string("(in ") + kCodeSpan + directory + "</span>).";
      break;
    }
    default: break;
  }
  return text;
}

std::string ResponseObject::TriggerDescription(bool withPrefix) const {
  std::string text = withPrefix ? "Triggers: " : "";
  if (HasOption(kResponseTriggerSeverity)) text += "Severity >= " + std::to_string(image_.severity) + ". ";
  if (HasOption(kResponseTriggerOccurrence)) text += "Occurrence >= " + std::to_string(image_.occurrence) + ". ";
  if (HasOption(kResponseTriggerDuration)) text += "Lasted for >= " + std::to_string(image_.duration) + " minutes. ";
  if (HasOption(kResponseAllConditions)) text += " All conditions must be met";
  return text;
}

}  // namespace qv
