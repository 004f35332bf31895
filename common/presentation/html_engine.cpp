#include "common/presentation/html_engine.h"

#include <fmt/format.h>

#include "common/base/comma_text.h"
#include "common/base/format_tools.h"
#include "common/base/text_tools.h"

namespace qv {
namespace {

constexpr std::string_view kDocType =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";
constexpr std::string_view kProductName = "Quorvantis Server Monitoring";
constexpr std::size_t kStreamBuffer = 64 * 1024;

constexpr std::string_view kStyleSheet =
    "BODY{\tmargin: 5px 5px 0px;\tcolor: black;\tfont-size: 12px;\tfont-family: Tahoma;\tbackground-color: #e6e6e6;}"
    ".small{\tfont-size: 10px;\tcolor: gray;\ttext-align: center;}"
    ".HeaderTop {    color:black;    font-family:monospace;    font-size:20px;    font-weight:bold;    "
    "letter-spacing:4px;    margin:4px 0px 0px;    padding-left:2%;    border-bottom: solid 1px Brown; } "
    ".HeaderBottom {    color:MintCream;    font-family:verdana;    padding-right:2%;    text-align:right; } "
    ".HeaderSection {    color:black;    font-size:16px;    font-weight:bold;    text-align: center;    "
    "width: 100%;    border-bottom: solid 1px brown;} "
    ".ReportContent {    border: solid 1px black; } "
    ".ReportContent th{    background-color: gray;    font-weight: bold;    border-bottom: solid 2px black; } "
    ".ReportContent td{    border-left: solid 1px gray;    border-right: solid 1px gray;    "
    "border-bottom: solid 1px gray; } "
    ".HeaderInline {    color:blue;    font-size:14px;    font-weight:bold;    border-bottom: solid 1px gray;    "
    "width: 25%;} "
    "td, th, p{\tfont-size: 12px;\tvertical-align: top;}";

struct TagAttributes {
  std::vector<std::string_view> tags;
  std::vector<std::string_view> names;
  bool needsTable;
};

// The attribute names each tag knows, in the order its values are given.
const std::vector<std::string_view>& AttributeNames(std::string_view lowerTag, bool& needsTable) {
  static const std::vector<TagAttributes> kTable = {
      {{"table"}, {"cellpadding", "cellspacing", "border", "width"}, false},
      {{"a"}, {"href", "target"}, false},
      {{"img"}, {"src", "alt", "height", "width"}, false},
      {{"form"}, {"action", "method"}, false},
      {{"area"}, {"alt", "shape", "coords", "href"}, false},
      {{"select"}, {"name", "size", "multiple"}, false},
      {{"textarea"}, {"rows", "cols", "name"}, false},
      {{"input"}, {"name", "type", "value", "maxlength"}, false},
      {{"div", "span"}, {"align", "id", "title"}, false},
      {{"tr"}, {"width", "height", "rowspan"}, true},
      {{"col", "colgroup"}, {"span", "align", "valign"}, true},
      {{"td", "th"}, {"width", "height", "colspan", "valign"}, true},
  };
  static const std::vector<std::string_view> kOther = {"title", "id"};
  for (const TagAttributes& entry : kTable) {
    for (std::string_view tag : entry.tags) {
      if (tag == lowerTag) {
        needsTable = entry.needsTable;
        return entry.names;
      }
    }
  }
  needsTable = false;
  return kOther;
}

}  // namespace

HTMLEngine::HTMLEngine(const Clock& clock, DocumentOpener* opener, ClipboardSink* clipboard)
    : clock_(clock), opener_(opener), clipboard_(clipboard) {}

HTMLEngine::~HTMLEngine() {
  // A document still open is closed as it stands, without end tags.
  file_.reset();
}

std::string_view HTMLEngine::StyleSheet() { return kStyleSheet; }

void HTMLEngine::Put(std::string_view text) {
  // Text mode of the page: each line feed is stored as CR LF.
  scratch_.clear();
  scratch_.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\n') scratch_ += '\r';
    scratch_ += c;
  }
  buffer_ += scratch_;
  if (buffer_.size() >= kStreamBuffer) Flush();
}

void HTMLEngine::Flush() {
  if (buffer_.empty() || writeFailed_) {
    buffer_.clear();
    return;
  }
  const Status written = file_->Append(buffer_.data(), buffer_.size());
  buffer_.clear();
  if (!written) {
    writeFailed_ = true;
    lastError_ = written.Text();
  }
}

int HTMLEngine::Open(const std::string& fileName, std::string_view title, bool withStyleSheet,
                     std::string_view headText) {
  if (ClipboardMode) return kClipboard;
  if (file_ != nullptr) return kNotOpen;
  // A link at the name is refused, not followed: the pages lie in folders
  // that a group shares, where one member's link must not turn another's
  // write onto a file of its choice.
  FileOpenOptions openOptions;
  openOptions.mode = FileOpenMode::kCreateOrOpen;
  openOptions.followLinks = false;
  openOptions.createMode = kSharedFileMode;
  FileSystem& fileSystem = fileSystem_ ? *fileSystem_ : *PosixFileSystem();
  Result<std::unique_ptr<File>> opened = fileSystem.Open(fileName, openOptions);
  if (!opened.IsOk()) {
    lastError_ = opened.GetStatus().Text();
    return kCannotCreate;
  }
  std::unique_ptr<File> file = std::move(opened).Value();
  if (const Status emptied = file->Truncate(0); !emptied) {
    lastError_ = emptied.Text();
    return kCannotCreate;
  }
  file_ = std::move(file);
  buffer_.clear();
  buffer_.reserve(kStreamBuffer + 1024);
  writeFailed_ = false;
  lastError_.clear();
  Put(kDocType);
  Put("<html>\n<head>\n<title>");
  Put(fmt::format("KX Software | {} | {}</title>", kProductName, title));
  Put(fmt::format("<!-- {} HTML Engine v{}.{}.{} -->", kProductName, kVersionMajor, kVersionMinor, kVersionBuild));
  Put("<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>");
  if (!headText.empty()) {
    Put(headText);
    Put("\n");
  }
  if (withStyleSheet) {
    Put("<style type='text/css'>");
    Put(kStyleSheet);
    Put("</style>\n");
  }
  Put("</head>\n");
  Put("<body leftmargin='0' topmargin='0' marginwidth='0' marginheight='0' >\n");
  fileName_ = fileName;
  return kDone;
}

int HTMLEngine::WriteLine(std::string_view text, bool withBreak) {
  if (ClipboardMode) {
    clipboardText_ += IndentText();
    clipboardText_ += text;
    clipboardText_ += lineEnd_;
    return kDone;
  }
  if (file_ == nullptr) return kNotOpen;
  Put(text);
  Put("\n");
  if (withBreak) Put("<br />\n");
  return kDone;
}

int HTMLEngine::Close(bool openWithShell) {
  if (ClipboardMode) {
    if (clipboard_ != nullptr) clipboard_->SetText(clipboardText_);
    clipboardText_.clear();
    return kDone;
  }
  if (file_ == nullptr) return kNotOpen;
  while (!openTags_.empty()) {
    Put("</" + openTags_.back() + ">\n");
    openTags_.pop_back();
  }
  Put("</body></html>");
  Flush();
  file_.reset();
  buffer_.clear();
  buffer_.shrink_to_fit();
  if (writeFailed_) return kWriteFailed;
  if (openWithShell && opener_ != nullptr) opener_->OpenDocument(fileName_);
  return kDone;
}

int HTMLEngine::WriteTag(std::string_view tag, std::string_view cssClass, bool keepOpen, std::string_view content,
                         std::string_view extra, std::string_view values) {
  const std::vector<std::string> list = ParseCommaText(values);
  return WriteTagList(tag, cssClass, keepOpen, content, extra, &list);
}

int HTMLEngine::WriteTagList(std::string_view tag, std::string_view cssClass, bool keepOpen,
                             std::string_view content, std::string_view extra,
                             const std::vector<std::string>* values) {
  if (file_ == nullptr) return kNotOpen;
  std::string extraText(extra);
  if (tag == "br" || tag == "hr" || tag == "img") {
    extraText += " /";
    keepOpen = false;
  }
  const std::string lower = TextTools::ToLowerAscii(tag);
  bool needsTable = false;
  const std::vector<std::string_view>& names = AttributeNames(lower, needsTable);
  if (needsTable && tableCount_ == 0) return kNeedsTable;
  if (lower == "table") ++tableCount_;
  bool pushed = false;
  if (keepOpen && HasEndTag(lower)) {
    openTags_.emplace_back(tag);
    pushed = true;
  }
  std::string text = "<";
  text += tag;
  text += ' ';
  if (!cssClass.empty()) {
    text += "class=";
    text += cssClass;
    text += ' ';
  }
  if (values != nullptr) {
    for (std::size_t i = 0; i < names.size() && i < values->size(); ++i) {
      if ((*values)[i].empty()) continue;
      text += names[i];
      text += " = '";
      text += (*values)[i];
      text += "' ";
    }
  }
  if (!extraText.empty()) {
    text += ' ';
    text += extraText;
  }
  text += '>';
  text += content;
  if (!pushed && HasEndTag(lower)) {
    text += "</";
    text += tag;
    text += ">\n";
  }
  Put(text);
  return kDone;
}

int HTMLEngine::CloseTag(std::string_view tag) {
  if (file_ == nullptr) return kNotOpen;
  int closed = 0;
  for (;;) {
    if (openTags_.empty()) return -1;
    const std::string top = std::move(openTags_.back());
    openTags_.pop_back();
    Put("</" + top + ">\n");
    ++closed;
    if (top == tag) return closed;
  }
}

int HTMLEngine::WriteCell(std::string_view text, int rowFlags, bool header, std::string_view attributes) {
  if (file_ == nullptr) return kNotOpen;
  if (tableCount_ == 0) return kNeedsTable;
  if ((rowFlags & 1) != 0) WriteTagList("tr", "", true, "", "", nullptr);
  const std::string_view cell = header ? "th" : "td";
  std::string out;
  out.reserve(text.size() + attributes.size() + 16);
  out += '<';
  out += cell;
  out += ' ';
  out += attributes;
  out += '>';
  out += text;
  if (text.empty()) out += "&nbsp;";
  out += "</";
  out += cell;
  out += '>';
  Put(out);
  if ((rowFlags & 2) != 0) CloseTag("tr");
  return kDone;
}

int HTMLEngine::WriteRatioBar(std::string_view ratio, double serverValue, double clientValue) {
  if (file_ == nullptr) return kNotOpen;
  const double total = serverValue + clientValue;
  const auto width = [total](double value) {
    return total == 0 ? 0 : static_cast<int>(FormatTools::Percent(value, total) * 2);
  };
  std::string line =
      "<table cellspacing='0' cellpadding='0' border='0' style='width: 80%; border: solid 1px black;'>";
  line += "<tr><td style='width: 100px;'>&nbsp;Server&nbsp;<small><b>(" +
          TextTools::EscapeHtml(FormatTools::PercentText(serverValue, total, 2)) + ")</b></small></td>";
  line += fmt::format("<td style='width: {}px; background-color: #FFB64F;'>&nbsp;</td>", width(serverValue));
  line += fmt::format("<td style='width: {}px; background-color: #FFF04F;'>&nbsp;</td>", width(clientValue));
  line += "<td style='width: 100px; text-align: right;'>&nbsp;<small><b>(" +
          TextTools::EscapeHtml(FormatTools::PercentText(clientValue, total, 2)) +
          ")</b></small>&nbsp;Client&nbsp;</td></tr></table>";
  if (!ratio.empty()) {
    line += "<div style='font-size: 10px;'>Ratio: ";
    line += ratio;
    line += "</div>";
  }
  line += "<br />";
  line += '\n';
  Put(line);
  return kDone;
}

std::string HTMLEngine::SpanText(std::string_view text, std::string_view style, std::string_view extra,
                                 std::string_view id) const {
  if (ClipboardMode) return IndentText() + std::string(text);
  const std::string idPart = id.empty() ? std::string() : " id='" + std::string(id) + "' ";
  return fmt::format("<span {} style='{}' {} >{}</span>", idPart, style, extra, text);
}

std::string HTMLEngine::DivText(std::string_view text, std::string_view style, std::string_view extra,
                                std::string_view id) const {
  if (ClipboardMode) return IndentText() + std::string(text) + lineEnd_;
  const std::string idPart = id.empty() ? std::string() : " id='" + std::string(id) + "' ";
  return fmt::format("<div {} style='{}' {} >{}</div>", idPart, style, extra, text);
}

std::string HTMLEngine::BreakText() const { return ClipboardMode ? IndentText() + lineEnd_ : "<br />"; }

std::string HTMLEngine::FieldsetText(std::string_view caption, std::string_view content,
                                     std::string_view style) const {
  if (ClipboardMode) {
    return std::string(caption) + lineEnd_ + IndentText() + std::string(content) + lineEnd_ + lineEnd_;
  }
  return fmt::format("<fieldset style='{}' ><legend>{}</legend>{}</fieldset><br />", style, caption, content);
}

std::string HTMLEngine::IndentText() const {
  std::string text;
  for (std::int32_t i = 0; i < IndentLevel; ++i) text += indentUnit_;
  return text;
}

std::string HTMLEngine::CreationTime(bool clipboardForm) const {
  const auto civil = clock_.Now().ToCivil();
  if (!civil) return std::string();
  return fmt::format("{:04}-{:02}-{:02}{} {:02}:{:02}:{:02}", civil->year, civil->month, civil->day,
                     clipboardForm ? "," : "", civil->hour, civil->minute, civil->second);
}

std::string HTMLEngine::FooterText() const {
  if (ClipboardMode) {
    return lineEnd_ + "---------" + lineEnd_ + std::string(kProductName) + " Creation time: " + CreationTime(true);
  }
  return "<br />" +
         DivText("&nbsp;<br />", "border-top: solid 2px black; color: blue; font-weight: bold;", "", "") +
         DivText(std::string(kProductName) + " Creation time: " + CreationTime(false),
                 "border: dotted 1px green; margin: 5px; padding: 5px; width: 50%;", "", "");
}

bool HTMLEngine::HasEndTag(std::string_view lowerTag) {
  return lowerTag != "br" && lowerTag != "area" && lowerTag != "img" && lowerTag != "hr";
}

}  // namespace qv
