#include "common/connectors/mail_headers.h"

#include <time.h>

#include <cstdio>
#include <random>

namespace qv::MailHeaders {
namespace {

constexpr size_t kFoldWidth = 76;
constexpr size_t kMaxLine = 998;
constexpr const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsPrintableAscii(std::string_view text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\t') || c >= 0x7F) return false;
  }
  return true;
}

std::string Base64(std::string_view data) {
  std::string out;
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                       static_cast<unsigned char>(data[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  if (i < data.size()) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < data.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Encoded words that keep every line within the fold width (the first line
// after the header's name), never splitting a UTF-8 sequence, joined by
// folding white space.
std::string EncodedWords(std::string_view text, size_t prefixLength) {
  constexpr size_t kOverhead = 12;  // "=?UTF-8?B?" and "?="
  std::string out;
  size_t start = 0;
  size_t used = std::min(prefixLength, kFoldWidth - kOverhead - 8);
  while (start < text.size()) {
    const size_t chunk = std::max<size_t>((kFoldWidth - used - kOverhead) / 4 * 3, 3);
    size_t end = std::min(start + chunk, text.size());
    while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(text.substr(start, end - start)) + "?=";
    start = end;
    used = 1;
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether no line of a header value (its first line after `prefixLength`
// bytes of "Name: ") is longer than the line limit.
bool LinesFit(std::string_view value, size_t prefixLength) {
  size_t lineLength = prefixLength;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\n') {
      lineLength = 0;
    } else if (value[i] != '\r' && ++lineLength > kMaxLine) {
      return false;
    }
  }
  return true;
}

bool NeedsQuoting(std::string_view name) {
  for (char c : name) {
    if (std::string_view("()<>[]:;@\\,.\"").find(c) != std::string_view::npos) return true;
  }
  return false;
}

// A name of a From or To header, quoted when it holds characters that have
// a meaning in an address.
std::string Phrase(std::string_view name) {
  if (!NeedsQuoting(name)) return std::string(name);
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string Hex2(unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {'=', kHex[c >> 4], kHex[c & 15]};
}

std::string RandomHex(int digits) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < digits; ++i) out += kHex[random() & 15];
  return out;
}

// Lines of the body with every line break form (CR LF, bare CR, bare LF)
// taken as one break.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

std::string StripControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) continue;
    out += static_cast<char>(c);
  }
  return out;
}

std::string Fold(std::string_view value, size_t prefixLength) {
  std::string out;
  size_t lineLength = prefixLength;
  size_t pos = 0;
  while (pos < value.size()) {
    // One piece: the blanks before a word, and the word.
    size_t word = pos;
    while (word < value.size() && IsBlank(value[word])) ++word;
    size_t next = word;
    while (next < value.size() && !IsBlank(value[next])) ++next;
    const std::string_view piece = value.substr(pos, next - pos);
    // A fold goes before the blanks of a word, never before the first piece
    // or before blanks that end the value (a line of blanks only).
    if (pos > 0 && word < next && lineLength + piece.size() > kFoldWidth) {
      out += "\r\n";
      lineLength = 0;
    }
    out += piece;
    lineLength += piece.size();
    pos = next;
  }
  return out;
}

std::string EncodeText(std::string_view text, size_t prefixLength) {
  const std::string clean = StripControls(text);
  if (IsPrintableAscii(clean) && clean.find("=?") == std::string::npos) {
    // A word too long for any line (or a long run of blanks) is carried in
    // encoded words instead, which may be cut anywhere.
    std::string folded = Fold(clean, prefixLength);
    if (LinesFit(folded, prefixLength)) return folded;
  }
  return EncodedWords(clean, prefixLength);
}

std::string Mailbox(std::string_view name, std::string_view address, size_t prefixLength) {
  std::string cleanAddress;
  for (char c : StripControls(address)) {
    if (c != '<' && c != '>') cleanAddress += c;
  }
  const std::string cleanName = StripControls(name);
  if (cleanName.empty()) return "<" + cleanAddress + ">";
  if (IsPrintableAscii(cleanName) && cleanName.find("=?") == std::string::npos) {
    std::string folded = Fold(Phrase(cleanName) + " <" + cleanAddress + ">", prefixLength);
    if (LinesFit(folded, prefixLength)) return folded;
  }
  const std::string shown = EncodedWords(cleanName, prefixLength);
  const size_t lastLine = shown.rfind('\n') == std::string::npos ? prefixLength + shown.size()
                                                                  : shown.size() - shown.rfind('\n') - 1;
  const std::string separator = lastLine + cleanAddress.size() + 3 > kFoldWidth ? "\r\n " : " ";
  return shown + separator + "<" + cleanAddress + ">";
}

std::string QuotedPrintable(std::string_view text) {
  std::string out;
  const auto lines = SplitLines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    size_t width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      const bool last = i + 1 == line.size();
      std::string piece;
      if ((c == ' ' || c == '\t') && !last) {
        piece = std::string(1, static_cast<char>(c));
      } else if (c >= 33 && c <= 126 && c != '=') {
        piece = std::string(1, static_cast<char>(c));
      } else {
        piece = Hex2(c);
      }
      if (width + piece.size() > 75) {
        out += "=\r\n";
        width = 0;
      }
      out += piece;
      width += piece.size();
    }
    if (n + 1 < lines.size()) out += "\r\n";
  }
  return out;
}

std::string CurrentDate() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  const long offset = local.tm_gmtoff / 60;
  const long absOffset = offset < 0 ? -offset : offset;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday % 7],
                local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
  return buffer;
}

std::string Compose(const Message& message, const std::vector<std::string>& bodyLines) {
  std::string body;
  for (const auto& line : bodyLines) {
    body += line;
    body += "\r\n";
  }
  bool sevenBit = true;
  const auto lines = SplitLines(body);
  for (const auto& line : lines) {
    if (line.size() > kMaxLine) sevenBit = false;
    for (unsigned char c : line) {
      if (c == 0 || c >= 0x80) sevenBit = false;
    }
  }
  std::string normalised;
  if (sevenBit) {
    for (size_t n = 0; n < lines.size(); ++n) {
      normalised += lines[n];
      if (n + 1 < lines.size()) normalised += "\r\n";
    }
  } else {
    normalised = QuotedPrintable(body);
  }

  std::string domain = "localhost";
  if (const auto at = message.fromAddress.rfind('@'); at != std::string::npos && at + 1 < message.fromAddress.size()) {
    domain = StripControls(message.fromAddress.substr(at + 1));
    std::erase_if(domain, [](char c) { return c == '<' || c == '>' || c == ' '; });
  }
  std::string out;
  out += "Date: " + (message.date.empty() ? CurrentDate() : StripControls(message.date)) + "\r\n";
  out += "From: " + Mailbox(message.fromName, message.fromAddress, 6) + "\r\n";
  out += "To: " + Mailbox(message.toName, message.toAddress, 4) + "\r\n";
  out += "Subject: " + EncodeText(message.subject, 9) + "\r\n";
  out += "Message-ID: " +
         (message.messageId.empty() ? "<" + RandomHex(24) + "@" + domain + ">" : StripControls(message.messageId)) +
         "\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += std::string("Content-Type: ") + (message.html ? "text/html" : "text/plain") + "; charset=UTF-8\r\n";
  out += std::string("Content-Transfer-Encoding: ") + (sevenBit ? "7bit" : "quoted-printable") + "\r\n";
  out += "\r\n";
  out += normalised;
  if (!out.ends_with("\r\n")) out += "\r\n";
  return out;
}

}  // namespace qv::MailHeaders
