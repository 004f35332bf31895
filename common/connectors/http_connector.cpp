#include "common/connectors/http_connector.h"

#include <curl/curl.h>

#include <memory>
#include <utility>

#include "common/base/text_tools.h"
#include "common/connectors/curl_global.h"
#include "platform/atomic_file.h"

namespace qv {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// A part of a parsed address, or an empty text when it has none.
std::string UrlPart(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return {};
  std::string text(value);
  curl_free(value);
  return text;
}

// Where the body goes, and how much of it is still allowed.
struct BodySink {
  AtomicFile* file;
  std::uint64_t maxBytes;  // 0: no limit
  std::uint64_t received = 0;
  bool tooLarge = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t bytes = size * count;
  sink->received += bytes;
  if (sink->maxBytes != 0 && sink->received > sink->maxBytes) {
    sink->tooLarge = true;
    return 0;
  }
  // A short count makes libcurl stop the transfer with a write error.
  return sink->file->Write(std::string_view(data, bytes)) ? bytes : 0;
}

}  // namespace

HttpConnector::HttpConnector(std::filesystem::path targetFolder) : targetFolder_(std::move(targetFolder)) {}

HttpConnector::~HttpConnector() = default;

std::string HttpConnector::DocumentName(const std::string& address) {
  std::unique_ptr<CURLU, CurlDeleter> url(curl_url());
  if (!url) return {};
  // Without a guessed scheme, an address that names none is refused here.
  if (curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return {};
  const std::string scheme = TextTools::ToLowerAscii(UrlPart(url.get(), CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") return {};
  const std::string path = UrlPart(url.get(), CURLUPART_PATH);
  const auto slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) return {};
  return name;
}

int HttpConnector::Fail(std::string why) {
  lastError_ = std::move(why);
  result_ = -1;
  return result_;
}

int HttpConnector::Get(const std::string& address) {
  result_ = 1;
  lastError_.clear();
  documentPath_.clear();
  if (!EnsureCurlReady()) return Fail("the HTTP library could not be initialised");

  // The scheme is checked before libcurl sees the address: libcurl would
  // otherwise take an address without one as http.
  const auto colon = address.find("://");
  const std::string scheme =
      colon == std::string::npos ? std::string() : TextTools::ToLowerAscii(address.substr(0, colon));
  if (scheme != "http" && scheme != "https") return Fail("not an http or https address: " + address);
  const std::string name = DocumentName(address);
  if (name.empty()) return Fail("the address names no document: " + address);

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Fail("the HTTP library could not make a request");

  AtomicFileOptions options;
  options.folder = folder_;
  AtomicFile file(targetFolder_ / name, options);
  if (!file.Open()) return Fail(file.Error());

  char errorBuffer[CURL_ERROR_SIZE] = {};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // direct connection, whatever the environment says
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Quorvantis");
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  BodySink sink{&file, maxBytes_};
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  if (maxBytes_ != 0) {
    // A declared length over the limit ends the transfer before any body.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
  }

  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    std::string why = errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
    if (code == CURLE_WRITE_ERROR && !file.Error().empty()) why = file.Error();
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      why = "the document is larger than " + std::to_string(maxBytes_) + " bytes";
    }
    file.Abort();
    return Fail(why);
  }
  if (file.Commit(AtomicCommitMode::kReplace) != AtomicFileStatus::kOk && !file.Published()) {
    return Fail(file.Error());
  }
  documentPath_ = file.Target();
  return result_;
}

}  // namespace qv
