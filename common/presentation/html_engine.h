// HTMLEngine writes one HTML document at a time: the reports and copy pages
// of the console. It streams every piece to the file as it is written (the
// page is never held in memory), keeps a stack of the tags a caller left open
// and closes them in reverse order, knows a fixed list of attribute names per
// tag, and builds small fragments (span, div, fieldset, break, footer) as
// texts the caller writes itself.
//
// The writer's contract is that callers pass HTML fragments: texts are written
// as given. Plain text (names, descriptions, addresses) must go through
// TextTools::EscapeHtml before it reaches the writer.
//
// In clipboard mode no file is written: the lines given to WriteLine are
// collected as indented plain text, handed to the ClipboardSink at Close.
//
// One thread uses an object from construction to destruction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace qv {

// Opens a written document for the user (the desktop's default browser in
// the console).
class DocumentOpener {
 public:
  virtual ~DocumentOpener() = default;
  virtual void OpenDocument(const std::string& path) = 0;
};

// Takes the plain text of a clipboard-mode document.
class ClipboardSink {
 public:
  virtual ~ClipboardSink() = default;
  virtual void SetText(std::string_view text) = 0;
};

class HTMLEngine {
 public:
  static constexpr int kDone = 1;
  static constexpr int kClipboard = 0;
  static constexpr int kCannotCreate = -1;
  static constexpr int kNotOpen = -2;  // also: Open while a document is open
  static constexpr int kWriteFailed = -3;
  static constexpr int kNeedsTable = -4;

  // The version named in each document's comment.
  static constexpr int kVersionMajor = 1;
  static constexpr int kVersionMinor = 6;
  static constexpr int kVersionBuild = 322;

  // The clock dates the footers; the opener and the clipboard may be null
  // (nothing is opened, the clipboard text is dropped).
  explicit HTMLEngine(const Clock& clock = SystemClock(), DocumentOpener* opener = nullptr,
                      ClipboardSink* clipboard = nullptr);
  ~HTMLEngine();
  HTMLEngine(const HTMLEngine&) = delete;
  HTMLEngine& operator=(const HTMLEngine&) = delete;

  // Set before Open: collect plain text for the clipboard instead of a file.
  bool ClipboardMode = false;
  // Tabs put before each clipboard-mode line; may change at any time.
  std::int32_t IndentLevel = 0;

  // 1 started; 0 in clipboard mode (nothing done); -2 a document is already
  // open; -1 the file cannot be created, or a symbolic link, a folder or
  // anything but a regular file stands at the name (LastError says why).
  // Each "\n" is stored as CR LF.
  int Open(const std::string& fileName, std::string_view title, bool withStyleSheet, std::string_view headText);
  // The text and a line end, and "<br />" with one when asked. 1; -2 without
  // a document in file mode.
  int WriteLine(std::string_view text, bool withBreak);
  // Closes the open tags, ends the document and closes the file; opens it
  // with the DocumentOpener when asked. 1; -2 without a document; -3 when a
  // write or the close failed (the page is incomplete). Clipboard mode hands
  // the text to the ClipboardSink and answers 1.
  int Close(bool openWithShell);
  // WriteTagList with the values parsed from a comma text.
  int WriteTag(std::string_view tag, std::string_view cssClass, bool keepOpen, std::string_view content,
               std::string_view extra, std::string_view values);
  // One start tag with its known attributes, its content and, unless kept
  // open, its end tag. 1; -2 without a document; -4 for a table-part tag
  // before any table.
  int WriteTagList(std::string_view tag, std::string_view cssClass, bool keepOpen, std::string_view content,
                   std::string_view extra, const std::vector<std::string>* values);
  // Closes open tags down to and including `tag`: the number closed; -1 when
  // the stack ran empty first (all were closed); -2 without a document.
  int CloseTag(std::string_view tag);
  // A cell: bit 0 of rowFlags opens a row first, bit 1 closes it after. An
  // empty text writes "&nbsp;". 1; -2 without a document; -4 before any table.
  int WriteCell(std::string_view text, int rowFlags, bool header, std::string_view attributes);
  // The server/client bar of the reports. 1; -2 without a document.
  int WriteRatioBar(std::string_view ratio, double serverValue, double clientValue);

  std::string SpanText(std::string_view text, std::string_view style, std::string_view extra,
                       std::string_view id) const;
  std::string DivText(std::string_view text, std::string_view style, std::string_view extra,
                      std::string_view id) const;
  std::string BreakText() const;
  std::string FieldsetText(std::string_view caption, std::string_view content, std::string_view style) const;
  std::string IndentText() const;
  std::string FooterText() const;
  // False for "br", "area", "img" and "hr".
  static bool HasEndTag(std::string_view lowerTag);

  // The fixed style sheet of the reports.
  static std::string_view StyleSheet();

  std::int32_t TableCount() const { return tableCount_; }
  const std::string& FileName() const { return fileName_; }
  const std::string& ClipboardText() const { return clipboardText_; }
  bool IsOpen() const { return file_ != nullptr; }
  // Why the last Open answered -1 or the last Close -3 ("cannot open
  // /x/report.htm: No such file or directory"); empty otherwise.
  const std::string& LastError() const { return lastError_; }
  // The file system pages are written through (the real one by default).
  void SetFileSystem(std::shared_ptr<FileSystem> fileSystem) { fileSystem_ = std::move(fileSystem); }
  const std::vector<std::string>& OpenTags() const { return openTags_; }

 private:
  void Put(std::string_view text);
  // Hands the buffered text to the file.
  void Flush();
  std::string CreationTime(bool clipboardForm) const;

  const Clock& clock_;
  DocumentOpener* opener_;
  ClipboardSink* clipboard_;
  std::int32_t tableCount_ = 0;
  std::string fileName_;
  std::string clipboardText_;
  std::string lineEnd_ = "\r";
  std::string indentUnit_ = "\t";
  std::vector<std::string> openTags_;
  std::shared_ptr<FileSystem> fileSystem_;
  std::unique_ptr<File> file_;
  std::string buffer_;
  std::string lastError_;
  std::string scratch_;
  bool writeFailed_ = false;
};

}  // namespace qv
