// The HTTP transport of WS-Management to one host, in two tiers:
//
//  - HTTPS (port 5986 by default): libcurl does TLS and the login
//    (Negotiate or NTLM; Basic only where the host's settings allow it).
//    The peer's certificate and host name are always checked, against the
//    CA file of the settings or the system's store, and against a pinned
//    public key when one is set. A login refused over TLS is reported with a
//    note on channel binding, which a "Strict" hardened service demands.
//  - HTTP (port 5985) with NTLM sealing (ntlm_session.h): the handshake
//    sends raw "Authorization: Negotiate" headers on the kept-open
//    connection, the first sealed request travels with AUTHENTICATE, and
//    every body is sealed in the multipart/encrypted framing
//    (winrm_multipart.h). A 401 later on authenticates once more. No
//    credential and no body ever travels unsealed over HTTP; Basic is never
//    used there.
//
// "auto" chooses HTTPS when port 5986 accepts a TCP connection, else sealed
// HTTP, once per transport; a certificate failure over HTTPS is a failure,
// never a reason to fall back.
//
// Failures answer HRESULTs: refused, unreachable or timed-out connections
// kRpcEServerUnavailable, a login refused (after one re-authentication)
// kEAccessDenied, a certificate or pin refused kWinHttpSecureFailure, a reply
// over the size limit, damaged or unsealed where it must be sealed
// kWbemEFailed; the reason goes to `detail`, never with a password or an
// Authorization header. The connect time-out bounds connecting, the receive
// time-out each whole exchange.
//
// A trace folder, when set, receives every plain envelope sent and
// received ("<n>-request.xml", "<n>-reply.xml"; winrm_trace.h): every
// credential in them (a StartPassword, a Password) is replaced by "***"
// first, and no header is traced.
//
// One libcurl handle per transport, kept open between exchanges (NTLM
// authenticates the connection). A transport is used by one thread at a
// time; Exchange locks so that connections sharing it stay safe.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "interface_library/wmi/wmi_hresult.h"
#include "interface_library/providers/winrm_reply.h"
#include "interface_library/providers/winrm_trace.h"

namespace qv {

class NtlmSealing;

enum class WinrmTransportKind { kAuto, kHttps, kHttp };

struct WinrmTarget {
  std::string host;     // the name in the URL, checked against the certificate
  std::string address;  // connected to in place of the host's resolved name; empty: none
  int port = 0;         // the port of an explicit transport; 0: the one below
  int httpsPort = 5986;  // the ports "auto" tries
  int httpPort = 5985;
  WinrmTransportKind transport = WinrmTransportKind::kAuto;
  std::string caFile;     // empty: the system's store
  std::string pinnedKey;  // libcurl's form: "sha256//<base64>" or a PEM/DER file; empty: none
  bool basicAllowed = false;
  std::string traceFolder;
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds receiveTimeout{70000};
  size_t maxReplyBytes = 32u << 20;
};

class WinrmTransport {
 public:
  WinrmTransport(WinrmTarget target, std::string user, std::string password);
  ~WinrmTransport();
  WinrmTransport(const WinrmTransport&) = delete;
  WinrmTransport& operator=(const WinrmTransport&) = delete;

  // Sends one envelope and answers the reply's XML (a SOAP fault too).
  HResult Exchange(std::string_view envelope, std::string& reply, std::string& detail);
  // The endpoint's URL ("https://host:5986/wsman"), once chosen; the To of
  // every envelope.
  std::string Url();
  const WinrmTarget& Target() const { return target_; }
  // Whether the chosen tier is HTTPS; the choice is made on first use.
  bool UsesHttps();
  // Why a trace was not written; empty while none was refused.
  const std::string& TraceRefusal() const { return trace_.Refusal(); }
  // The time spent sealing and unsealing so far.
  std::chrono::nanoseconds SealingTime() const { return sealingTime_; }

  // An unauthenticated Identify of the host over the tier of `target`
  // ("auto" as above).
  static HResult Identify(const WinrmTarget& target, WinrmIdentity& identity, std::string& detail);

  struct Handle;

 private:
  HResult Choose(std::string& detail);
  HResult ExchangeBasic(std::string_view envelope, std::string& reply, std::string& detail);
  HResult ExchangeNtlm(std::string_view envelope, std::string& reply, std::string& detail);
  HResult Handshake(std::string_view envelope, long& status, std::string& body, std::string& contentType,
                    std::string& detail);
  HResult Unseal(const std::string& body, std::string& reply, std::string& detail);

  WinrmTarget target_;
  std::string user_;
  std::string password_;
  std::mutex lock_;
  bool chosen_ = false;
  bool https_ = false;
  bool authenticated_ = false;
  std::unique_ptr<Handle> handle_;
  std::unique_ptr<NtlmSealing> sealing_;
  std::chrono::nanoseconds sealingTime_{0};
  int traceCount_ = 0;
  WinrmTrace trace_;
};

}  // namespace qv
