// EventMessage: the text form of one event, made by BuildEventMessage
// (event_texts.h) and owned by its caller. It holds the common fields of the
// event (times, source, monitor and response texts) and the lines that say
// what happened, and renders them as a subject text for mail subjects and
// lists, a plain text, a one-line headline, an HTML block for mails and
// overview pages, a list-row flag word and one CSV line for the engine's
// event log.
//
// Lines are stored with a two-character prefix: "S_" for a subject line (the
// short statement of what happened) and "D_" for a detail line. Line texts
// are HTML fragments. Every rendering reads a line from its third character
// and takes at most kEventLineLimit bytes of it; a longer line is cut before
// a UTF-8 sequence, a tag or a character reference that crosses the limit,
// and the end tags of the elements left open follow the cut.
//
// A plain value: filled once by the composer, then only read (CsvLine
// rebuilds CsvText). One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::size_t kEventLineLimit = 1024;
inline constexpr std::int32_t kIgnoredEventNodeFlags = 2306;

class EventMessage {
 public:
  std::string LineSeparator = ". ";
  std::string CsvSeparator = ";";
  std::string CsvQuote = "\"";
  std::string CsvText;
  std::int32_t RepeatCount = 0;
  bool Built = false;
  bool HasMonitor = false;
  bool UserEvent = false;
  bool Ignored = false;
  bool Notification = false;
  std::string EventTime;
  std::string FirstEventTime;
  std::string Source;
  std::string MonitorId;
  std::string MonitorName;
  std::string MonitorKind;
  std::string MonitorDescription;
  std::string Severity;
  std::string ResponseName;
  std::string ResponseKind;
  std::string ResponseAction;
  std::string ResponseId;
  std::int32_t ImageIndex = 0;
  std::vector<std::string> Lines;

  // Appends "S_" + text (subject) or "D_" + text.
  void AddLine(std::string_view text, bool subject);
  // The stored line (with its prefix) as plain text, and as HTML.
  static std::string LineText(std::string_view line);
  static std::string LineHtml(std::string_view line);

  // The plain text of the subject lines, each followed by LineSeparator;
  // trimmed.
  std::string SubjectText() const;
  // The same over every line.
  std::string PlainText() const;
  // Source, then ": " and the monitor name (or the subject text); trimmed.
  std::string Headline() const;
  // Appends the message as HTML, one item per step.
  void AppendHtml(std::vector<std::string>& list) const;
  // kIgnoredEventNodeFlags for an ignored event, else 0.
  std::int32_t ListNodeFlags() const;

  // Engine: appends one quoted field to CsvText (line breaks removed, quotes
  // doubled), after CsvSeparator when CsvText is not empty.
  void AppendCsvField(std::string_view text);
  // Engine: rebuilds CsvText from the 15 fields of an event log line and
  // answers it; no line end.
  std::string CsvLine();

 private:
  // True when a monitor id is present (not empty and not "0").
  bool HasMonitorId() const;
  std::string JoinLines(bool subjectOnly) const;
};

}  // namespace qv
