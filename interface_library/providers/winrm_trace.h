// The trace of a WS-Management transport: when a host's TraceFolder is set,
// every plain envelope sent and received is written there as
// "<n>-request.xml" and "<n>-reply.xml" (n counting the exchanges of the
// transport).
//
// A trace never carries a credential: before it is written, the text of
// every element whose local name holds "password", "credential" or
// "secret" (ASCII case folded; a service's StartPassword, a share's or a
// rename's Password) becomes "***", and so does the value of every attribute
// so named. A text that is not well-formed XML is written only when none of
// those words occurs in it; otherwise a note of its size stands in its
// place. HTTP headers (Authorization, the NTLM tokens) are never traced.
//
// The folder is reached once, at the first trace (OpenConfiguredFolder from
// the data folder: a symbolic link on the way is followed only when root or
// this program's account owns it), and each trace file is written to a new
// file in the folder held open and renamed over its name there: a link or
// a named pipe at the name is replaced, never written through, so no other
// file is truncated and nothing waits. A folder that cannot be used is said
// once (Refusal(), and the system log) and tracing stops for the transport.
//
// Used under the transport's lock: one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace qv {

// `envelope` with every credential replaced as above.
std::string RedactedEnvelope(std::string_view envelope);

class WinrmTrace {
 public:
  // `folder` empty: no trace.
  explicit WinrmTrace(std::string folder) : folder_(std::move(folder)) {}

  // Writes `text`, redacted, as "<n>-<kind>.xml".
  void Write(int n, std::string_view kind, std::string_view text);
  // Why the trace stopped or a trace file was not written; empty while
  // none was refused.
  const std::string& Refusal() const { return refusal_; }

 private:
  void Refuse(std::string why);

  std::string folder_;
  UniqueFd held_;
  bool stopped_ = false;
  std::string refusal_;
};

}  // namespace qv
