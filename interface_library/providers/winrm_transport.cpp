#include "interface_library/providers/winrm_transport.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/connectors/curl_global.h"
#include "interface_library/providers/ntlm_session.h"
#include "interface_library/providers/winrm_envelope.h"
#include "interface_library/providers/winrm_multipart.h"

namespace qv {
namespace {

constexpr std::string_view kSoapContentType = "application/soap+xml;charset=UTF-8";

std::string Base64(std::span<const std::uint8_t> data) {
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                     static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(length));
  return out;
}

std::optional<Bytes> FromBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0 || text.size() > 65536) return std::nullopt;
  Bytes out(text.size() / 4 * 3);
  const int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) return std::nullopt;
  size_t padding = 0;
  if (text.ends_with("==")) {
    padding = 2;
  } else if (text.ends_with("=")) {
    padding = 1;
  }
  out.resize(static_cast<size_t>(length) - padding);
  return out;
}

std::string Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return std::string(text);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

std::string HostForUrl(const std::string& host) {
  return host.find(':') != std::string::npos && !host.starts_with("[") ? "[" + host + "]" : host;
}

int PortOf(const WinrmTarget& target, bool https) {
  if (target.port > 0 && target.transport != WinrmTransportKind::kAuto) return target.port;
  return https ? target.httpsPort : target.httpPort;
}

HResult CurlFailure(CURLcode code, const char* errorBuffer, bool overflow, size_t limit, std::string& detail) {
  const std::string reason = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
  if (overflow) {
    detail = "the reply is larger than " + std::to_string(limit) + " bytes";
    return kWbemEFailed;
  }
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ISSUER_ERROR:
      detail = "the secure channel was refused: " + reason;
      return kWinHttpSecureFailure;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      detail = "the host cannot be reached: " + reason;
      return kRpcEServerUnavailable;
    default:
      detail = "the transfer failed: " + reason;
      return kWbemETransportFailure;
  }
}

}  // namespace

// One libcurl handle with what a transfer collects.
struct WinrmTransport::Handle {
  CURL* curl = nullptr;
  curl_slist* connectTo = nullptr;
  std::string body;
  std::vector<std::string> authenticate;  // WWW-Authenticate values
  size_t limit = 0;
  bool overflow = false;
  char error[CURL_ERROR_SIZE] = {};

  ~Handle() {
    if (curl != nullptr) curl_easy_cleanup(curl);
    if (connectTo != nullptr) curl_slist_free_all(connectTo);
  }

  static size_t Write(char* data, size_t size, size_t count, void* self) {
    auto* handle = static_cast<Handle*>(self);
    const size_t bytes = size * count;
    if (handle->body.size() + bytes > handle->limit) {
      handle->overflow = true;
      return 0;
    }
    handle->body.append(data, bytes);
    return bytes;
  }

  static size_t Header(char* data, size_t size, size_t count, void* self) {
    auto* handle = static_cast<Handle*>(self);
    const std::string_view line(data, size * count);
    if (StartsWithIgnoringCase(line, "WWW-Authenticate:") && handle->authenticate.size() < 16) {
      handle->authenticate.push_back(Trim(line.substr(17)));
    }
    return size * count;
  }

  // Sets up a handle for `target` over the tier; false when libcurl cannot.
  bool Open(const WinrmTarget& target, bool https, const std::string& user, const std::string& password) {
    if (!EnsureCurlReady()) return false;
    curl = curl_easy_init();
    if (curl == nullptr) return false;
    limit = target.maxReplyBytes;
    const int port = PortOf(target, https);
    const std::string url =
        std::string(https ? "https://" : "http://") + HostForUrl(target.host) + ":" + std::to_string(port) + "/wsman";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(target.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(target.receiveTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Handle::Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Handle::Header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, https ? "https" : "http");
    if (!target.address.empty()) {
      connectTo = curl_slist_append(nullptr, (HostForUrl(target.host) + ":" + std::to_string(port) + ":" +
                                              HostForUrl(target.address) + ":" + std::to_string(port))
                                                 .c_str());
      curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
    }
    if (https) {
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
      if (!target.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, target.caFile.c_str());
      if (!target.pinnedKey.empty()) curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, target.pinnedKey.c_str());
      if (target.basicAllowed && !user.empty()) {
        // Over TLS only; libcurl sends it at once.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
      }
    }
    return true;
  }

  // One POST; the status into `status`.
  HResult Post(std::string_view payload, std::string_view contentType, const std::string& authorization, long& status,
               std::string& contentTypeOut, std::string& detail) {
    body.clear();
    authenticate.clear();
    overflow = false;
    error[0] = '\0';
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Type: " + std::string(contentType)).c_str());
    headers = curl_slist_append(headers, "Expect:");
    if (!authorization.empty()) headers = curl_slist_append(headers, ("Authorization: " + authorization).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) return CurlFailure(code, error, overflow, limit, detail);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    contentTypeOut = type != nullptr ? type : "";
    return kSOk;
  }

  // The NTLM token of a "Negotiate <base64>" challenge, if any.
  std::optional<Bytes> NegotiateToken() const {
    for (const std::string& value : authenticate) {
      if (StartsWithIgnoringCase(value, "Negotiate ")) return FromBase64(Trim(value.substr(10)));
    }
    return std::nullopt;
  }

  bool Offers(std::string_view scheme) const {
    for (const std::string& value : authenticate) {
      if (StartsWithIgnoringCase(value, scheme)) return true;
    }
    return false;
  }

};

WinrmTransport::WinrmTransport(WinrmTarget target, std::string user, std::string password)
    : target_(std::move(target)), user_(std::move(user)), password_(std::move(password)), trace_(target_.traceFolder) {}

WinrmTransport::~WinrmTransport() {
  // The password leaves memory with the transport.
  std::fill(password_.begin(), password_.end(), '\0');
}

HResult WinrmTransport::Choose(std::string& detail) {
  if (chosen_) return handle_ ? kSOk : kWbemEFailed;
  chosen_ = true;
  if (target_.transport == WinrmTransportKind::kAuto) {
    // Whether the HTTPS port accepts a TCP connection.
    WinrmTarget probeTarget = target_;
    probeTarget.transport = WinrmTransportKind::kHttp;
    probeTarget.port = target_.httpsPort;
    Handle probe;
    if (!probe.Open(probeTarget, false, "", "")) {
      detail = "libcurl could not be set up";
      return kWbemEFailed;
    }
    curl_easy_setopt(probe.curl, CURLOPT_CONNECT_ONLY, 1L);
    https_ = curl_easy_perform(probe.curl) == CURLE_OK;
  } else {
    https_ = target_.transport == WinrmTransportKind::kHttps;
  }
  handle_ = std::make_unique<Handle>();
  if (!handle_->Open(target_, https_, user_, password_)) {
    handle_.reset();
    detail = "libcurl could not be set up";
    return kWbemEFailed;
  }
  return kSOk;
}

std::string WinrmTransport::Url() {
  std::lock_guard hold(lock_);
  std::string ignored;
  Choose(ignored);
  return std::string(https_ ? "https://" : "http://") + HostForUrl(target_.host) + ":" +
         std::to_string(PortOf(target_, https_)) + "/wsman";
}

bool WinrmTransport::UsesHttps() {
  std::lock_guard hold(lock_);
  std::string ignored;
  Choose(ignored);
  return https_;
}

HResult WinrmTransport::Exchange(std::string_view envelope, std::string& reply, std::string& detail) {
  std::lock_guard hold(lock_);
  if (const HResult chosen = Choose(detail); chosen != kSOk) return chosen;
  ++traceCount_;
  trace_.Write(traceCount_, "request", envelope);
  const bool basic = https_ && target_.basicAllowed;
  const HResult hr = basic ? ExchangeBasic(envelope, reply, detail) : ExchangeNtlm(envelope, reply, detail);
  if (hr == kSOk) trace_.Write(traceCount_, "reply", reply);
  return hr;
}

// HTTPS with Basic: libcurl sends the login with every request.
HResult WinrmTransport::ExchangeBasic(std::string_view envelope, std::string& reply, std::string& detail) {
  long status = 0;
  std::string contentType;
  if (const HResult hr = handle_->Post(envelope, kSoapContentType, "", status, contentType, detail); hr != kSOk) {
    return hr;
  }
  if (status == 401) {
    detail = "the host refused the login (HTTP 401)";
    return kEAccessDenied;
  }
  if (status != 200 && (handle_->body.empty() || (status != 400 && status != 500))) {
    detail = "the host answered HTTP " + std::to_string(status);
    return kWbemETransportFailure;
  }
  reply = std::move(handle_->body);
  return kSOk;
}

HResult WinrmTransport::Handshake(std::string_view envelope, long& status, std::string& body,
                                  std::string& contentType, std::string& detail) {
  const Bytes negotiate = BuildNtlmNegotiate();
  if (const HResult hr = handle_->Post("", https_ ? kSoapContentType : kSealedContentType,
                                       "Negotiate " + Base64(negotiate), status, contentType, detail);
      hr != kSOk) {
    return hr;
  }
  const std::optional<Bytes> challenge = handle_->NegotiateToken();
  if (status != 401 || !challenge) {
    detail = https_ && handle_->Offers("Basic")
                 ? "the host offers only Basic over HTTPS, which its settings do not allow"
                 : "the host did not answer the NTLM negotiation (HTTP " + std::to_string(status) + ")";
    return kEAccessDenied;
  }
  NtlmAuthenticateInput input;
  input.user = user_;
  input.password = password_;
  input.time = NtlmFileTimeNow();
  if (RAND_bytes(input.clientChallenge.data(), 8) != 1 || RAND_bytes(input.exportedSessionKey.data(), 16) != 1) {
    detail = "no random bytes for NTLM";
    return kWbemEFailed;
  }
  Result<Bytes> authenticate = BuildNtlmAuthenticate(negotiate, *challenge, input);
  std::fill(input.password.begin(), input.password.end(), '\0');
  if (!authenticate) {
    detail = "NTLM: " + authenticate.GetStatus().Detail();
    return kEAccessDenied;
  }
  std::string payload;
  if (https_) {
    payload = std::string(envelope);
  } else {
    sealing_ = std::make_unique<NtlmSealing>(input.exportedSessionKey, true);
    const auto started = std::chrono::steady_clock::now();
    Bytes sealed(envelope.begin(), envelope.end());
    const std::array<std::uint8_t, 16> signature = sealing_->Seal(sealed);
    payload = FrameSealedBody(signature, sealed);
    sealingTime_ += std::chrono::steady_clock::now() - started;
  }
  std::fill(input.exportedSessionKey.begin(), input.exportedSessionKey.end(), 0);
  const HResult hr = handle_->Post(payload, https_ ? kSoapContentType : kSealedContentType,
                                   "Negotiate " + Base64(*authenticate), status, contentType, detail);
  if (hr == kSOk) body = std::move(handle_->body);
  return hr;
}

HResult WinrmTransport::Unseal(const std::string& body, std::string& reply, std::string& detail) {
  Result<SealedPart> part = ParseSealedBody(body, target_.maxReplyBytes);
  if (!part) {
    detail = "the sealed reply is damaged: " + part.GetStatus().Detail();
    return kWbemEFailed;
  }
  const auto started = std::chrono::steady_clock::now();
  const bool valid = sealing_->Unseal(part->sealed, part->signature);
  sealingTime_ += std::chrono::steady_clock::now() - started;
  if (!valid) {
    detail = "the sealed reply's signature does not match";
    return kWbemEFailed;
  }
  reply.assign(part->sealed.begin(), part->sealed.end());
  return kSOk;
}

HResult WinrmTransport::ExchangeNtlm(std::string_view envelope, std::string& reply, std::string& detail) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    long status = 0;
    std::string contentType;
    std::string body;
    HResult hr = kSOk;
    if (!authenticated_) {
      hr = Handshake(envelope, status, body, contentType, detail);
    } else if (https_) {
      hr = handle_->Post(envelope, kSoapContentType, "", status, contentType, detail);
      body = std::move(handle_->body);
    } else {
      const auto started = std::chrono::steady_clock::now();
      Bytes sealed(envelope.begin(), envelope.end());
      const std::array<std::uint8_t, 16> signature = sealing_->Seal(sealed);
      const std::string payload = FrameSealedBody(signature, sealed);
      sealingTime_ += std::chrono::steady_clock::now() - started;
      hr = handle_->Post(payload, kSealedContentType, "", status, contentType, detail);
      body = std::move(handle_->body);
    }
    if (hr != kSOk) {
      if (hr != kEAccessDenied) authenticated_ = false;
      return hr;
    }
    if (status == 401) {
      // The connection lost its login (or never got it): once more.
      authenticated_ = false;
      sealing_.reset();
      detail = https_ ? "the host refused the login (HTTP 401); a service that requires channel binding "
                        "(CbtHardeningLevel Strict) refuses NTLM without it"
                      : "the host refused the login (HTTP 401)";
      continue;
    }
    authenticated_ = true;
    if (status != 200 && (body.empty() || (status != 400 && status != 500))) {
      detail = "the host answered HTTP " + std::to_string(status);
      return kWbemETransportFailure;
    }
    if (https_) {
      reply = std::move(body);
      return kSOk;
    }
    HResult unsealed = kWbemEFailed;
    if (!StartsWithIgnoringCase(contentType, "multipart/encrypted")) {
      detail = "the host answered without sealing (" + contentType.substr(0, 100) + ")";
    } else {
      unsealed = Unseal(body, reply, detail);
    }
    if (unsealed != kSOk) {
      // The two key streams may be out of step now: the next request
      // authenticates afresh.
      authenticated_ = false;
      sealing_.reset();
    }
    return unsealed;
  }
  return kEAccessDenied;
}

HResult WinrmTransport::Identify(const WinrmTarget& target, WinrmIdentity& identity, std::string& detail) {
  WinrmTransport transport(target, "", "");
  std::lock_guard hold(transport.lock_);
  if (const HResult chosen = transport.Choose(detail); chosen != kSOk) return chosen;
  long status = 0;
  std::string contentType;
  const std::string envelope = BuildIdentifyEnvelope();
  if (const HResult hr = transport.handle_->Post(envelope, kSoapContentType, "", status, contentType, detail);
      hr != kSOk) {
    return hr;
  }
  if (status != 200) {
    detail = "the host answered HTTP " + std::to_string(status) + " to Identify";
    return status == 401 ? kEAccessDenied : kWbemETransportFailure;
  }
  return ReadIdentifyReply(transport.handle_->body, identity, detail);
}

}  // namespace qv
