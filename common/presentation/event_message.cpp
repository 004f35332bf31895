#include "common/presentation/event_message.h"

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"

namespace qv {
namespace {

// The line's text after its two-character prefix, cut to the rendering limit.
std::string_view LineBody(std::string_view line) {
  if (line.size() <= 2) return {};
  std::string_view body = line.substr(2);
  return body.substr(0, Utf8PrefixLength(body, kEventLineLimit));
}

}  // namespace

void EventMessage::AddLine(std::string_view text, bool subject) {
  std::string line = subject ? "S_" : "D_";
  line.append(text);
  Lines.push_back(std::move(line));
}

std::string EventMessage::LineText(std::string_view line) { return TextTools::HtmlToText(LineBody(line)); }

std::string EventMessage::LineHtml(std::string_view line) { return std::string(LineBody(line)); }

std::string EventMessage::JoinLines(bool subjectOnly) const {
  std::string text;
  for (const std::string& line : Lines) {
    if (subjectOnly && line.compare(0, 2, "S_") != 0) continue;
    text += LineText(line);
    text += LineSeparator;
  }
  return std::string(TextTools::Trim(text));
}

std::string EventMessage::SubjectText() const { return JoinLines(true); }

std::string EventMessage::PlainText() const { return JoinLines(false); }

std::string EventMessage::Headline() const {
  std::string text = Source;
  text += ": ";
  text += MonitorName.empty() ? SubjectText() : MonitorName;
  return std::string(TextTools::Trim(text));
}

bool EventMessage::HasMonitorId() const { return !MonitorId.empty() && MonitorId != "0"; }

// The fields are plain texts (names, times) and are escaped; the lines are
// already HTML fragments whose inserted names were escaped when built.
void EventMessage::AppendHtml(std::vector<std::string>& list) const {
  if (!Notification && HasMonitorId()) list.push_back("<font color='red'>Severity: " + TextTools::EscapeHtml(Severity) + "</font>");
  list.push_back("<br />Event time: " + TextTools::EscapeHtml(EventTime));
  if (RepeatCount > 0) {
    if (RepeatCount == 255) {
      list.push_back("<b>The event occured for more than 255 times</b>");
    } else {
      list.push_back("<b>Event " + std::to_string(RepeatCount + 1) + "</b>");
    }
    list.push_back("<small>First event: " + TextTools::EscapeHtml(FirstEventTime) + "</small><br />");
  }
  list.push_back(Source.empty() ? std::string("<br /><b>Message:</b>") : "<br /><b>Message from " + TextTools::EscapeHtml(Source) + ":</b>");
  list.push_back(
      "<div style='border: solid 1px gray; background-color: snow; margin-left: 5px; padding: 3px; width: 95%;'>");
  if (HasMonitorId()) list.push_back(TextTools::EscapeHtml(MonitorKind) + ": <b>" + TextTools::EscapeHtml(MonitorName) + "</b>");
  for (const std::string& line : Lines) list.push_back(LineHtml(line));
  list.push_back("<br /></div>");
}

std::int32_t EventMessage::ListNodeFlags() const { return Ignored ? kIgnoredEventNodeFlags : 0; }

void EventMessage::AppendCsvField(std::string_view text) {
  if (!CsvText.empty()) CsvText += CsvSeparator;
  std::string field;
  field.reserve(text.size());
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    field += c;
  }
  if (!CsvQuote.empty()) {
    std::string doubled = CsvQuote + CsvQuote;
    field = TextTools::ReplaceAll(field, CsvQuote, doubled);
  }
  CsvText += CsvQuote;
  CsvText += field;
  CsvText += CsvQuote;
}

std::string EventMessage::CsvLine() {
  CsvText.clear();
  AppendCsvField(EventTime);
  AppendCsvField(FirstEventTime);
  AppendCsvField(Source);
  AppendCsvField(MonitorId);
  AppendCsvField(MonitorName);
  AppendCsvField(MonitorKind);
  AppendCsvField(TextTools::HtmlToText(MonitorDescription));
  AppendCsvField(Severity);
  AppendCsvField(UserEvent ? "1" : "0");
  AppendCsvField(Notification ? "1" : "0");
  AppendCsvField(SubjectText());
  AppendCsvField(ResponseName);
  AppendCsvField(ResponseKind);
  AppendCsvField(TextTools::HtmlToText(ResponseAction));
  AppendCsvField(ResponseId);
  return CsvText;
}

}  // namespace qv
