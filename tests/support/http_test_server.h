// A small HTTP/1.1 server for tests, on 127.0.0.1 and a free port.
//
// Answers GET requests from a table of routes (path without the query ->
// status, headers, body); an unknown path answers 404. A route may cut its
// body short (announces the full length, sends half, closes) to stand for a
// broken transfer. Each connection carries one request and is closed after
// the answer. The server runs on its own thread from Start() to Stop() (also
// run by the destructor); routes are set before Start(). The request log may
// be read from the test's thread at any time.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/loopback_listener.h"

namespace qv::test {

class HttpTestServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool cutShort = false;
  };

  HttpTestServer() = default;
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  void Route(const std::string& path, Response response);
  // A 302 answer pointing at `location`.
  void Redirect(const std::string& path, const std::string& location);

  bool Start(std::string* error = nullptr);
  void Stop();

  int Port() const { return listener_.Port(); }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;
  // The request targets received so far (path and query), in order.
  std::vector<std::string> Requests() const;

 private:
  void Answer(int fd);

  std::map<std::string, Response> routes_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  LoopbackListener listener_;
};

}  // namespace qv::test
