#include "common/connectors/smtp_sender.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "common/base/text_tools.h"
#include "common/connectors/curl_global.h"
#include "common/connectors/mail_address.h"
#include "common/connectors/mail_headers.h"
#include "common/connectors/mail_log.h"

namespace qv {
namespace {

constexpr const char* kRecipientsPlaceholder = "recipients@quorvantis.invalid";
constexpr const char* kHtmlRule = "<hr size='1' style='color: blue; background-color: blue;' />";
constexpr const char* kPlainRule = "------------------------------------------";

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the dialogue has reached, from the commands libcurl sends.
enum class Step { kNone, kHelo, kStartTls, kAuth, kMail, kRcpt, kData, kQuit };

struct Dialogue {
  std::string* transcript = nullptr;
  Step step = Step::kNone;
  Step beforeQuit = Step::kNone;  // libcurl sends QUIT also when it gives up
  std::string responseBeforeQuit;
  bool dataStarted = false;   // DATA answered with 354
  bool dataAccepted = false;  // the end of the data answered with 2xx
  bool quitAnswered = false;  // QUIT answered with 2xx
  bool authSent = false;      // the client sent AUTH
  std::string lastResponse;
  std::string pending;  // a server line not yet complete
};

std::string CommandWord(std::string_view line) {
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\r' || c == '\n') break;
    word += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return word;
}

void ClientCommand(Dialogue& d, std::string_view line) {
  const std::string word = CommandWord(line);
  auto enter = [&](Step step, const char* marker) {
    d.step = step;
    if (marker != nullptr) *d.transcript += std::string(">> ") + marker + "\r\n";
  };
  if (word == "EHLO" || word == "HELO") {
    enter(Step::kHelo, "Helo");
  } else if (word == "STARTTLS") {
    enter(Step::kStartTls, "StartTLS");
  } else if (word == "AUTH") {
    d.authSent = true;
    enter(Step::kAuth, "Auth");
  } else if (word == "MAIL") {
    enter(Step::kMail, "Send");
  } else if (word == "RCPT") {
    enter(Step::kRcpt, nullptr);
  } else if (word == "DATA") {
    enter(Step::kData, nullptr);
  } else if (word == "QUIT") {
    d.beforeQuit = d.step;
    d.responseBeforeQuit = d.lastResponse;
    enter(Step::kQuit, "Quit");
  }
  // Anything else is a line of the authentication exchange (or a command we
  // do not track); the step stays, and the line itself is never recorded.
}

void ServerLine(Dialogue& d, std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Challenges of the authentication exchange carry nothing for the reader.
  if (d.step == Step::kAuth && line.starts_with("334")) return;
  *d.transcript += "<< " + line + "\r\n";
  d.lastResponse = line;
  const char first = line.empty() ? '\0' : line[0];
  if (d.step == Step::kData) {
    if (line.starts_with("354")) {
      d.dataStarted = true;
    } else if (d.dataStarted && first == '2') {
      d.dataAccepted = true;
    }
  } else if (d.step == Step::kQuit && first == '2') {
    d.quitAnswered = true;
  }
}

int DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto& d = *static_cast<Dialogue*>(user);
  const std::string_view text(data, size);
  if (type == CURLINFO_HEADER_OUT) {
    ClientCommand(d, text);
  } else if (type == CURLINFO_HEADER_IN) {
    d.pending.append(text);
    for (auto end = d.pending.find('\n'); end != std::string::npos; end = d.pending.find('\n')) {
      ServerLine(d, d.pending.substr(0, end));
      d.pending.erase(0, end + 1);
    }
  }
  return 0;
}

struct Upload {
  const std::string* data = nullptr;
  size_t position = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto& upload = *static_cast<Upload*>(user);
  const size_t n = std::min(size * count, upload.data->size() - upload.position);
  std::memcpy(buffer, upload.data->data() + upload.position, n);
  upload.position += n;
  return n;
}

// The host as it may stand in an address: letters, digits, ".", "-", "_",
// and an IPv6 address (put in brackets); empty when anything else is in it.
std::string HostForUrl(const std::string& host) {
  std::string inner = host;
  if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']') inner = inner.substr(1, inner.size() - 2);
  if (inner.empty()) return {};
  bool colon = false;
  for (char c : inner) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_' || c == ':' || c == '%';
    if (!ok) return {};
    if (c == ':') colon = true;
  }
  if (!colon && inner.find('%') != std::string::npos) return {};
  return colon ? "[" + inner + "]" : inner;
}

}  // namespace

SMTP_Sender::SMTP_Sender(std::string host, int port, std::string senderName, MailLoginResolver logins, Clock& clock)
    : host_(std::move(host)),
      port_(port),
      senderName_(std::move(senderName)),
      logins_(std::move(logins)),
      clock_(&clock) {}

SMTP_Sender::~SMTP_Sender() = default;

void SMTP_Sender::SetTimeouts(long connectSeconds, long responseSeconds) {
  connectTimeout_ = std::max(1L, connectSeconds);
  responseTimeout_ = std::max(1L, responseSeconds);
}

bool SMTP_Sender::IsServerDown(const std::string& host, int port) const {
  return downServers_.contains({TextTools::ToLowerAscii(host), port});
}

bool SMTP_Sender::SetServer(std::string host, int port) {
  host_ = std::move(host);
  port_ = port;
  SetLogin({}, {});
  return true;
}

void SMTP_Sender::SetMessage(const std::string& recipients, const std::string& senderAddress,
                             const std::string& subject) {
  recipients_.clear();
  senderAddress_ = senderAddress;
  subject_ = subject;
  AddRecipients(recipients);
}

void SMTP_Sender::AddRecipients(const std::string& text) {
  // Control characters inside an entry could end the command line that
  // carries its address; SplitList drops them with the blanks around it.
  for (const auto& entry : MailAddress::SplitList(text)) {
    std::string lower = TextTools::ToLowerAscii(entry);
    if (std::find(recipients_.begin(), recipients_.end(), lower) == recipients_.end()) {
      recipients_.push_back(std::move(lower));
    }
  }
}

bool SMTP_Sender::SetLogin(const std::string& user, const std::string& password) {
  loginId_ = -1;
  if (!user.empty() && !password.empty()) {
    user_ = user;
    password_ = password;
  } else {
    user_.clear();
    password_.clear();
  }
  return true;
}

bool SMTP_Sender::UseSecurityLogin(int id) {
  if (id == 0) id = -1;
  std::optional<MailLogin> login;
  if (id > 0 && logins_) login = logins_(id);
  if (!login) return SetLogin({}, {});
  const bool result = SetLogin(login->user, login->password);
  // The login in use is the stored one, also when it holds no password and
  // the mail therefore goes out without authentication: the mail log names it
  // so that the queue pass resolves the same login again.
  loginId_ = id;
  return result;
}

std::vector<std::string> SMTP_Sender::FormatBody(const std::vector<std::string>& lines, bool html,
                                                 const std::string& senderName, DateTime now) {
  std::vector<std::string> out;
  out.reserve(lines.size() + 1);
  for (const auto& line : lines) {
    std::string text = html ? TextTools::ReplaceAll(line + "<br />", "----", kHtmlRule)
                            : TextTools::ReplaceAll(line, "----", kPlainRule);
    out.push_back(TextTools::ReplaceAll(text, "\r\n", "<br />"));
  }
  if (html) {
    std::string stamp;
    if (const auto c = now.ToCivil()) {
      stamp = fmt::format("{:04}.{:02}.{:02}, {:02}:{:02}:{:02}", c->year, c->month, c->day, c->hour, c->minute,
                          c->second);
    }
    out.push_back("<span style='font-size: 10px; color: gray;'>" + TextTools::EscapeHtml(senderName) + ". " + stamp +
                  "</span>");
  }
  return out;
}

int SMTP_Sender::SendMail(const std::vector<std::string>& lines) {
  const auto body = FormatBody(lines, html_, senderName_, clock_->Now());
  log_ = "- SendMail -\r\n";
  lastMailLogPath_.clear();
  lastMailLogError_.clear();
  if (host_.empty() || recipients_.empty()) {
    transcript_.clear();
    log_ += "Error. Setup not correct\r\n";
    return -5;
  }
  const int result = Transmit(body);

  if (queueFolder_.size() >= 4) {
    ++sendCounter_;
    MailLogEntry entry;
    entry.from = senderAddress_;
    for (const auto& r : recipients_) TextTools::AppendWithSeparator(entry.to, r, ";");
    entry.loginId = loginId_;
    entry.host = host_;
    entry.port = std::to_string(port_);
    entry.html = html_;
    entry.logMessage = TextTools::ReplaceAll(log_, "\r\n", ". ");
    entry.subject = subject_;
    entry.body = body;
    const auto folder = std::filesystem::path(queueFolder_) / (result >= 1 ? MailLog::kSuccessFolder
                                                                           : MailLog::kQueueFolder);
    auto published = MailLog::Publish(folder, MailLog::Text(entry), clock_->Now(), sendCounter_);
    if (published) {
      lastMailLogPath_ = std::move(*published);
    } else {
      lastMailLogError_ = published.GetStatus().Text();
    }
  }
  return result;
}

int SMTP_Sender::Transmit(const std::vector<std::string>& lines) {
  transcript_.clear();
  loggedIn_ = false;
  if (host_.empty() || recipients_.empty()) {
    transcript_ += "[Setup not correct]\r\n";
    return -5;
  }
  MailHeaders::Message message;
  message.fromName = senderName_;
  message.fromAddress = MailAddress::AddressOf(senderAddress_);
  message.toName = senderName_.empty() ? std::string("Recipients") : senderName_ + " recipients";
  message.toAddress = kRecipientsPlaceholder;
  message.subject = subject_;
  message.html = html_;
  const std::string text = MailHeaders::Compose(message, lines);

  const std::pair<std::string, int> server{TextTools::ToLowerAscii(host_), port_};
  if (downServers_.contains(server)) {
    transcript_ += "[Server down: not tried again in this pass]\r\n";
    return -4;
  }
  int result = -4;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    if (attempt > 1) {
      clock_->SleepFor(std::chrono::milliseconds(kRetryPauseMs));
      transcript_ += "Retrying (" + std::to_string(attempt - 1) + ")\r\n";
    }
    bool unreachable = false;
    result = TransmitOnce(text, unreachable);
    if (result == 1) break;
    if (unreachable && attempt == 2) downServers_.insert(server);
  }
  return result;
}

int SMTP_Sender::TransmitOnce(const std::string& message, bool& unreachable) {
  transcript_ += ">> Connect\r\n";
  Dialogue dialogue;
  dialogue.transcript = &transcript_;
  auto abort = [&](int result, const std::string& failure, const std::string& detail) {
    transcript_ += failure + "\r\n";
    if (!detail.empty()) {
      transcript_ += '[';
      transcript_ += MailHeaders::StripControls(detail);
      transcript_ += "]\r\n";
    }
    // The answer that made the step fail, not the one to the closing QUIT.
    const std::string& last =
        dialogue.step == Step::kQuit ? dialogue.responseBeforeQuit : dialogue.lastResponse;
    transcript_ += ">> Abort<< " + last + "\r\n";
    return result;
  };

  const std::string host = HostForUrl(host_);
  if (host.empty() || port_ < 1 || port_ > 65535) {
    return abort(-4, "[Connect failed]", "not a usable server address: " + host_ + ":" + std::to_string(port_));
  }
  if (!EnsureCurlReady()) return abort(-4, "[Connect failed]", "the mail library could not be initialised");
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return abort(-4, "[Connect failed]", "the mail library could not make a connection");
  CURL* h = curl.get();

  // The path of an smtp address is the name sent with EHLO or HELO.
  const std::string heloName = MailHeaders::StripControls(senderName_);
  char* escaped = curl_easy_escape(h, heloName.c_str(), static_cast<int>(heloName.size()));
  const std::string url = "smtp://" + host + ":" + std::to_string(port_) + "/" + (escaped ? escaped : "");
  curl_free(escaped);

  // The envelope carries each address once, without the names.
  std::unique_ptr<curl_slist, CurlDeleter> recipients;
  std::vector<std::string> addresses;
  for (const auto& r : recipients_) {
    std::string address = MailAddress::AddressOf(r);
    if (std::find(addresses.begin(), addresses.end(), address) != addresses.end()) continue;
    addresses.push_back(address);
    const std::string command = "<" + address + ">";
    curl_slist* grown = curl_slist_append(recipients.get(), command.c_str());
    if (grown == nullptr) return abort(-4, "[Connect failed]", "out of memory");
    recipients.release();
    recipients.reset(grown);
  }
  const std::string from = "<" + MailAddress::AddressOf(senderAddress_) + ">";
  const bool withLogin = !user_.empty();

  char errorBuffer[CURL_ERROR_SIZE] = {};
  Upload upload{&message, 0};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(h, CURLOPT_READDATA, &upload);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectTimeout_);
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseTimeout_);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  // The connection closes (with QUIT) inside this transfer, so the whole
  // dialogue lands in this attempt's transcript.
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, DebugCallback);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, &dialogue);
  curl_easy_setopt(h, CURLOPT_USE_SSL,
                   static_cast<long>(withLogin && transport_.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, transport_.verifyPeer ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, transport_.verifyPeer ? 2L : 0L);
  if (!transport_.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, transport_.caFile.c_str());
  if (withLogin) {
    curl_easy_setopt(h, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password_.c_str());
  }

  const CURLcode code = curl_easy_perform(h);
  if (!dialogue.pending.empty()) ServerLine(dialogue, dialogue.pending);

  // Once the server accepted the data the mail is sent, whatever QUIT does.
  if (dialogue.dataAccepted || code == CURLE_OK) {
    if (dialogue.step == Step::kQuit && !dialogue.quitAnswered) transcript_ += "[Quit failed]\r\n";
    loggedIn_ = dialogue.authSent;
    if (withLogin && !loggedIn_) transcript_ += "[Sent without the login: the server offered no authentication]\r\n";
    transcript_ += "[OK]\r\n";
    return 1;
  }

  const std::string detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
  curl_off_t connectTime = 0;
  curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectTime);
  const bool connected = connectTime > 0 || !dialogue.lastResponse.empty();
  // libcurl closes a failed session with QUIT: the step that failed is the
  // one before it.
  switch (dialogue.step == Step::kQuit ? dialogue.beforeQuit : dialogue.step) {
    case Step::kNone:
      // No connection, or one on which the server never said a word.
      unreachable = !connected || dialogue.lastResponse.empty();
      if (!connected) return abort(-4, "[Connect failed]", detail);
      return abort(-3, code == CURLE_USE_SSL_FAILED ? "[Authentication refused: no TLS]" : "[Helo failed]", detail);
    case Step::kHelo:
    case Step::kStartTls:
      if (code == CURLE_USE_SSL_FAILED) return abort(-3, "[Authentication refused: no TLS]", detail);
      if (code == CURLE_LOGIN_DENIED) return abort(-3, "[Authentication failed]", detail);
      return abort(-3, "[Helo failed]", detail);
    case Step::kAuth:
      return abort(-3, "[Authentication failed]", detail);
    case Step::kMail:
    case Step::kRcpt:
    case Step::kData:
      return abort(-2, "[Send failed]", detail);
    case Step::kQuit:
      break;
  }
  return abort(-1, "[Quit failed]", detail);
}

}  // namespace qv
