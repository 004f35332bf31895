// HttpConnector: fetches one document with a blocking HTTP GET and stores it
// in a target folder under the document's name (the last part of the
// address's path, taken as it stands, without decoding).
//
// The body arrives in a temporary file beside the target and replaces the
// target with one rename only when the whole transfer succeeded, so a failed
// download (no answer, a status of 400 or more, a broken transfer, a full
// disk) leaves an earlier copy of the document untouched and no partial file
// behind. Only http and https are spoken, also on redirects; an address
// without one of those schemes is refused, and so is a document name that is
// empty, ".", ".." or holds a backslash. No proxy is used and no credentials
// are sent. Time-outs: 10 seconds to connect, 60 seconds for the whole
// request.
//
// One object serves one request at a time on the calling thread; different
// objects may run on different threads at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace qv {

class HttpConnector {
 public:
  static constexpr long kConnectTimeoutSeconds = 10;
  static constexpr long kTotalTimeoutSeconds = 60;
  static constexpr long kMaxRedirects = 10;

  explicit HttpConnector(std::filesystem::path targetFolder);
  ~HttpConnector();
  HttpConnector(const HttpConnector&) = delete;
  HttpConnector& operator=(const HttpConnector&) = delete;

  // 1 when the document was received and stored, -1 on any failure (the
  // failure never leaves the call). Blocks until the request ends.
  int Get(const std::string& address);

  // The largest document accepted, in bytes (0: no limit, the default). A
  // transfer that grows past it is stopped and fails like any other, so a
  // server cannot fill the disk within the time-out.
  void SetMaxBytes(std::uint64_t maxBytes) { maxBytes_ = maxBytes; }

  // The target folder as the caller opened it (and holds open while Get
  // runs): the document is written, renamed and flushed in that folder by
  // its descriptor, whatever happens to the target folder's path meanwhile.
  // -1 (the default): the folder is reached by its path.
  void SetFolder(int folder) { folder_ = folder; }

  // The result of the last Get (1, or -1; 0 before the first).
  int Result() const { return result_; }
  // The file the last successful Get wrote.
  const std::filesystem::path& DocumentPath() const { return documentPath_; }
  // Why the last Get failed, for a log line; empty after a success.
  const std::string& LastError() const { return lastError_; }

  // The document name of an address: the last part of its path, without
  // query and fragment. Empty when the address has no usable name (see the
  // class comment) or is not an http or https address.
  static std::string DocumentName(const std::string& address);

 private:
  int Fail(std::string why);

  std::filesystem::path targetFolder_;
  std::uint64_t maxBytes_ = 0;
  int folder_ = -1;
  int result_ = 0;
  std::filesystem::path documentPath_;
  std::string lastError_;
};

}  // namespace qv
