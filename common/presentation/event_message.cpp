#include "common/presentation/event_message.h"

#include <cctype>

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"

namespace qv {
namespace {

// Elements that have no end tag.
bool IsVoidElement(std::string_view name) { return name == "br" || name == "hr" || name == "img"; }

std::string LowerName(std::string_view tag) {
  std::string name;
  for (char c : tag) {
    if (!std::isalnum(static_cast<unsigned char>(c))) break;
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

// The line's text after its two-character prefix, cut to the rendering
// limit. A line that is longer is cut before a UTF-8 sequence, a tag or a
// character reference that crosses the limit, and the elements it left open
// are closed, so that the cut fragment stays well-formed HTML.
std::string LineBody(std::string_view line) {
  if (line.size() <= 2) return {};
  std::string_view body = line.substr(2);
  if (body.size() <= kEventLineLimit) return std::string(body);
  std::size_t end = Utf8PrefixLength(body, kEventLineLimit);
  std::vector<std::string> open;
  std::size_t at = 0;
  while (at < end) {
    const char c = body[at];
    if (c == '&') {
      const std::size_t semicolon = body.find(';', at);
      if (semicolon == std::string_view::npos || semicolon >= end) {
        end = at;  // a character reference the limit would split
        break;
      }
      at = semicolon + 1;
      continue;
    }
    if (c != '<') {
      ++at;
      continue;
    }
    char quote = 0;
    std::size_t close = at + 1;
    for (; close < end; ++close) {
      if (quote != 0) {
        if (body[close] == quote) quote = 0;
      } else if (body[close] == '\'' || body[close] == '"') {
        quote = body[close];
      } else if (body[close] == '>') {
        break;
      }
    }
    if (close >= end) {
      end = at;  // a tag the limit would split
      break;
    }
    const std::string_view tag = body.substr(at + 1, close - at - 1);
    if (!tag.empty() && tag.front() == '/') {
      const std::string name = LowerName(tag.substr(1));
      for (std::size_t i = open.size(); i > 0; --i) {
        if (open[i - 1] != name) continue;
        open.resize(i - 1);
        break;
      }
    } else if (!tag.empty() && tag.back() != '/') {
      const std::string name = LowerName(tag);
      if (!name.empty() && !IsVoidElement(name)) open.push_back(name);
    }
    at = close + 1;
  }
  std::string cut(body.substr(0, end));
  for (auto name = open.rbegin(); name != open.rend(); ++name) cut += "</" + *name + ">";
  return cut;
}

}  // namespace

void EventMessage::AddLine(std::string_view text, bool subject) {
  std::string line = subject ? "S_" : "D_";
  line.append(text);
  Lines.push_back(std::move(line));
}

std::string EventMessage::LineText(std::string_view line) { return TextTools::HtmlToText(LineBody(line)); }

std::string EventMessage::LineHtml(std::string_view line) { return LineBody(line); }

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
