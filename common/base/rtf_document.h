// RtfDocument: the subset of RTF that the console's notes ("Notes.rtf" of a
// device or user) are edited in, read and written without any widget:
// paragraphs, bold, italic and underline, Unicode characters (\uN, with
// \ucN replacement characters skipped) and \'hh bytes read as
// Windows-1252. Font and colour tables, style sheets, document
// information and "\*" destinations are skipped.
//
// A note that holds more than the subset (tables, pictures, objects,
// fields) is read as far as its text goes and marked `beyondSubset`: the
// console then shows it read-only, so a save never drops what it could not
// show. Text that is not RTF at all (no "{\rtf" head) is read as plain
// lines.
//
// The reader never reads past its input, bounds its group depth, and
// treats any byte sequence as input (a fuzz target feeds it). Writing
// gives "{\rtf1\ansi ...}" with every character beyond ASCII as \uN and a
// "?" replacement. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct RtfRun {
  std::string text;  // UTF-8
  bool bold = false;
  bool italic = false;
  bool underline = false;

  bool SameStyle(const RtfRun& other) const {
    return bold == other.bold && italic == other.italic && underline == other.underline;
  }
  bool operator==(const RtfRun&) const = default;
};

struct RtfParagraph {
  std::vector<RtfRun> runs;
  std::string Text() const;
  bool operator==(const RtfParagraph&) const = default;
};

struct RtfDocument {
  std::vector<RtfParagraph> paragraphs;
  bool beyondSubset = false;

  // The paragraphs' texts, one line each.
  std::vector<std::string> Lines() const;
  // A document of plain lines.
  static RtfDocument FromLines(const std::vector<std::string>& lines);
  bool operator==(const RtfDocument&) const = default;
};

RtfDocument ReadRtf(std::string_view input);
std::string WriteRtf(const RtfDocument& document);

}  // namespace qv
