#include "tests/support/http_test_server.h"

#include <poll.h>
#include <sys/socket.h>

namespace qv::test {
namespace {

const char* ReasonText(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

HttpTestServer::~HttpTestServer() { Stop(); }

void HttpTestServer::Route(const std::string& path, Response response) { routes_[path] = std::move(response); }

void HttpTestServer::Redirect(const std::string& path, const std::string& location) {
  Response r;
  r.status = 302;
  r.headers.emplace_back("Location", location);
  r.body = "moved";
  routes_[path] = std::move(r);
}

bool HttpTestServer::Start(std::string* error) {
  return listener_.Start([this](int fd) { Answer(fd); }, error);
}

void HttpTestServer::Stop() { listener_.Stop(); }

std::string HttpTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

std::vector<std::string> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void HttpTestServer::Answer(int fd) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
  }
  // "GET /path?query HTTP/1.1"
  const auto firstBlank = request.find(' ');
  const auto secondBlank = request.find(' ', firstBlank + 1);
  if (firstBlank == std::string::npos || secondBlank == std::string::npos) return;
  const std::string target = request.substr(firstBlank + 1, secondBlank - firstBlank - 1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(target);
  }
  const std::string path = target.substr(0, target.find('?'));
  Response response;
  if (auto it = routes_.find(path); it != routes_.end()) {
    response = it->second;
  } else {
    response.status = 404;
    response.body = "<html><body>not found</body></html>";
  }
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonText(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
  SendAll(fd, head);
  SendAll(fd, response.cutShort ? response.body.substr(0, response.body.size() / 2) : response.body);
}

}  // namespace qv::test
