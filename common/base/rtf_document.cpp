#include "common/base/rtf_document.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qv {

namespace {

constexpr int kMaxDepth = 256;

// Windows-1252 at 0x80-0x9F; the rest of the upper half is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t FromCp1252(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
  return byte;
}

// The next code point of UTF-8 text; a broken sequence gives U+FFFD for one
// byte.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
  if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = length == 1 ? byte : byte & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (next & 0x3F);
  }
  i += static_cast<std::size_t>(length);
  return c;
}

struct GroupState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool skip = false;  // a destination whose text is not the note's
  int unicodeSkip = 1;
};

class Reader {
 public:
  explicit Reader(std::string_view input) : in_(input) {}

  RtfDocument Read() {
    doc_.paragraphs.emplace_back();
    std::vector<GroupState> stack;
    GroupState state;
    int pendingSkip = 0;  // replacement characters still to drop after \uN
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        if (static_cast<int>(stack.size()) >= kMaxDepth) {
          doc_.beyondSubset = true;
          return Finish();
        }
        stack.push_back(state);
        pendingSkip = 0;
        // "{\*\dest ...}": an ignorable destination.
        if (in_.substr(pos_, 2) == "\\*") {
          state.skip = true;
          pos_ += 2;
        }
        continue;
      }
      if (c == '}') {
        ++pos_;
        if (stack.empty()) return Finish();  // the end of the document
        state = stack.back();
        stack.pop_back();
        pendingSkip = 0;
        continue;
      }
      if (c == '\r' || c == '\n') {
        ++pos_;
        continue;
      }
      if (c != '\\') {
        ++pos_;
        if (pendingSkip > 0) {
          --pendingSkip;
          continue;
        }
        if (!state.skip) Put(state, static_cast<unsigned char>(c), true);
        continue;
      }
      // A control word or symbol.
      ++pos_;
      if (pos_ >= in_.size()) break;
      const char next = in_[pos_];
      if (next == '\'') {
        ++pos_;
        const std::optional<unsigned char> byte = Hex();
        if (pendingSkip > 0) {
          --pendingSkip;
          continue;
        }
        if (byte && !state.skip) AppendChar(state, FromCp1252(*byte));
        continue;
      }
      if (!IsLetter(next)) {
        ++pos_;
        if (pendingSkip > 0) {
          --pendingSkip;
          continue;
        }
        if (state.skip) continue;
        if (next == '\\' || next == '{' || next == '}') AppendChar(state, static_cast<unsigned char>(next));
        if (next == '~') AppendChar(state, 0xA0);
        if (next == '_') AppendChar(state, 0x2011);
        if (next == '\n' || next == '\r') NewParagraph(state);
        continue;
      }
      std::string word;
      while (pos_ < in_.size() && IsLetter(in_[pos_]) && word.size() < 32) word += in_[pos_++];
      std::optional<long> parameter;
      bool negative = false;
      if (pos_ < in_.size() && in_[pos_] == '-') {
        negative = true;
        ++pos_;
      }
      long value = 0;
      int digits = 0;
      while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9' && digits < 10) {
        value = value * 10 + (in_[pos_++] - '0');
        ++digits;
      }
      if (digits > 0) parameter = negative ? -value : value;
      if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter
      Control(word, parameter, state, pendingSkip);
    }
    return Finish();
  }

 private:
  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  std::optional<unsigned char> Hex() {
    int value = 0;
    for (int k = 0; k < 2; ++k) {
      if (pos_ >= in_.size()) return std::nullopt;
      const char h = in_[pos_];
      int digit = -1;
      if (h >= '0' && h <= '9') digit = h - '0';
      if (h >= 'a' && h <= 'f') digit = h - 'a' + 10;
      if (h >= 'A' && h <= 'F') digit = h - 'A' + 10;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
      ++pos_;
    }
    return static_cast<unsigned char>(value);
  }

  void Control(const std::string& word, std::optional<long> parameter, GroupState& state, int& pendingSkip) {
    const bool on = !parameter || *parameter != 0;
    if (word == "par" || word == "line") {
      if (!state.skip) NewParagraph(state);
    } else if (word == "b") {
      state.bold = on;
    } else if (word == "i") {
      state.italic = on;
    } else if (word == "ul") {
      state.underline = on;
    } else if (word == "ulnone") {
      state.underline = false;
    } else if (word == "plain") {
      state.bold = state.italic = state.underline = false;
    } else if (word == "tab") {
      if (!state.skip) AppendChar(state, '\t');
    } else if (word == "uc") {
      state.unicodeSkip = static_cast<int>(std::clamp<long>(parameter.value_or(1), 0, 16));
    } else if (word == "u") {
      long code = parameter.value_or(0);
      if (code < 0) code += 65536;
      const auto unit = static_cast<char32_t>(std::clamp<long>(code, 0, 0xFFFF));
      pendingSkip = state.unicodeSkip;
      if (state.skip) return;
      if (unit >= 0xD800 && unit < 0xDC00) {
        high_ = unit;  // the first half of a pair
        return;
      }
      if (unit >= 0xDC00 && unit < 0xE000 && high_ != 0) {
        AppendChar(state, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
      } else {
        AppendChar(state, unit);
      }
      high_ = 0;
    } else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
               word == "generator" || word == "listtable" || word == "listoverridetable" || word == "header" ||
               word == "footer") {
      state.skip = true;
    } else if (word == "pict" || word == "object" || word == "trowd" || word == "cell" || word == "row" ||
               word == "field" || word == "shp" || word == "nonshppict") {
      doc_.beyondSubset = true;
      if (word == "pict" || word == "object" || word == "shp") state.skip = true;
    }
  }

  void Put(const GroupState& state, unsigned char byte, bool raw) {
    // Raw bytes of an RTF file are 8-bit text of the document's code page.
    AppendChar(state, raw ? FromCp1252(byte) : byte);
  }

  void AppendChar(const GroupState& state, char32_t c) {
    std::vector<RtfRun>& runs = doc_.paragraphs.back().runs;
    RtfRun style;
    style.bold = state.bold;
    style.italic = state.italic;
    style.underline = state.underline;
    if (runs.empty() || !runs.back().SameStyle(style)) runs.push_back(style);
    AppendUtf8(runs.back().text, c);
  }

  void NewParagraph(const GroupState&) { doc_.paragraphs.emplace_back(); }

  RtfDocument Finish() {
    // The paragraph mark after the last line opens no line of its own.
    if (doc_.paragraphs.size() > 1 && doc_.paragraphs.back().runs.empty()) doc_.paragraphs.pop_back();
    if (doc_.paragraphs.size() == 1 && doc_.paragraphs.back().runs.empty()) doc_.paragraphs.clear();
    return std::move(doc_);
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  char32_t high_ = 0;
  RtfDocument doc_;
};

}  // namespace

std::string RtfParagraph::Text() const {
  std::string text;
  for (const RtfRun& run : runs) text += run.text;
  return text;
}

std::vector<std::string> RtfDocument::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(paragraphs.size());
  for (const RtfParagraph& paragraph : paragraphs) lines.push_back(paragraph.Text());
  return lines;
}

RtfDocument RtfDocument::FromLines(const std::vector<std::string>& lines) {
  RtfDocument doc;
  for (const std::string& line : lines) {
    RtfParagraph paragraph;
    if (!line.empty()) paragraph.runs.push_back(RtfRun{line});
    doc.paragraphs.push_back(std::move(paragraph));
  }
  return doc;
}

RtfDocument ReadRtf(std::string_view input) {
  std::size_t start = 0;
  while (start < input.size() && (input[start] == ' ' || input[start] == '\r' || input[start] == '\n')) ++start;
  if (input.substr(start, 5) != "{\\rtf") {
    // Plain text: one paragraph a line.
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < input.size(); ++i) {
      if (input[i] == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        line.clear();
      } else {
        line += input[i];
      }
    }
    if (!line.empty()) lines.push_back(line);
    return RtfDocument::FromLines(lines);
  }
  // Skip the document's own opening brace: its group is the document.
  return Reader(input.substr(start + 1)).Read();
}

std::string WriteRtf(const RtfDocument& document) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
  for (std::size_t p = 0; p < document.paragraphs.size(); ++p) {
    for (const RtfRun& run : document.paragraphs[p].runs) {
      std::string codes;
      if (run.bold) codes += "\\b";
      if (run.italic) codes += "\\i";
      if (run.underline) codes += "\\ul";
      out += codes.empty() ? "{" : "{" + codes + " ";
      for (std::size_t i = 0; i < run.text.size();) {
        const char32_t c = NextCodePoint(run.text, i);
        if (c == '\\' || c == '{' || c == '}') {
          out += '\\';
          out += static_cast<char>(c);
        } else if (c == '\t') {
          out += "\\tab ";
        } else if (c == '\r' || c == '\n') {
          out += "\\line ";
        } else if (c < 0x80) {
          out += static_cast<char>(c);
        } else if (c < 0x10000) {
          const auto signedCode = static_cast<int16_t>(static_cast<uint16_t>(c));
          out += "\\u" + std::to_string(signedCode) + "?";
        } else {
          // Beyond the basic plane: a surrogate pair, each as \uN.
          const char32_t v = c - 0x10000;
          for (const char32_t unit : {static_cast<char32_t>(0xD800 + (v >> 10)), static_cast<char32_t>(0xDC00 + (v & 0x3FF))}) {
            out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(unit))) + "?";
          }
        }
      }
      out += "}";
    }
    out += "\\par\n";
  }
  out += "}";
  return out;
}

}  // namespace qv
