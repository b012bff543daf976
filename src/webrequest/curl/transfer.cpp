// The web transfer plugin: GET and URL parsing with libcurl, digests with libcrypto.
#include <curl/curl.h>
#include <openssl/evp.h>
#include <strings.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "webrequest/transfer_api.h"

namespace quorvel::webrequest {
namespace {

// Reason phrases for servers that send none (HTTP/2 has no reason phrase at all).
struct Reason {
  long code;
  std::string_view text;
};
constexpr Reason kReasons[] = {
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {204, "No Content"},
    {206, "Partial Content"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
};

std::string_view ReasonPhrase(long code) {
  for (const auto& r : kReasons) {
    if (r.code == code) return r.text;
  }
  return {};
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// What the callbacks collect while one transfer runs.
struct Collected {
  CURL* handle = nullptr;
  std::int64_t max_body = 0;  // the body may not grow beyond this many bytes
  bool over_limit = false;    // the body passed max_body: the transfer was stopped
  Response response;
  std::string reason;             // reason phrase of the latest status line
  long status = 0;                // code of the latest status line
  bool headers_complete = false;  // the latest header block has ended
  bool saw_location = false;      // the latest header block has a Location
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Collected*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or an interim 1xx): only the last one counts.
    t->response.Headers.clear();
    t->headers_complete = false;
    t->saw_location = false;
    t->reason.clear();
    t->status = 0;
    std::string_view rest =
        line.substr(line.find(' ') == std::string_view::npos ? line.size() : line.find(' ') + 1);
    size_t space = rest.find(' ');
    std::string_view code = Trim(rest.substr(0, space));
    for (char c : code) {
      if (c < '0' || c > '9') break;
      t->status = t->status * 10 + (c - '0');
    }
    if (space != std::string_view::npos) t->reason = std::string(Trim(rest.substr(space + 1)));
    return n;
  }
  std::string_view trimmed = Trim(line);
  if (trimmed.empty()) {
    t->headers_complete = t->status >= 200;
    return n;
  }
  size_t colon = trimmed.find(':');
  if (colon == std::string_view::npos) return n;
  std::string name(Trim(trimmed.substr(0, colon)));
  if (strcasecmp(name.c_str(), "location") == 0) t->saw_location = true;
  t->response.Headers.emplace_back(std::move(name), std::string(Trim(trimmed.substr(colon + 1))));
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Collected*>(user);
  const size_t n = size * count;
  std::string& body = t->response.Body;
  if (static_cast<std::uint64_t>(body.size()) + n > static_cast<std::uint64_t>(t->max_body)) {
    t->over_limit = true;
    return 0;  // stops the transfer
  }
  if (body.empty()) {
    // Room for the announced body at once, plus the padding the JSON reader wants, so
    // that neither growing nor parsing copies it.
    curl_off_t length = -1;
    curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && length <= t->max_body) body.reserve(static_cast<size_t>(length) + 64);
  }
  body.append(data, n);
  return n;
}

struct HandleDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

// One handle per thread, so that connections to a host are reused by later requests.
CURL* ThreadHandle() {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  thread_local std::unique_ptr<CURL, HandleDeleter> handle(curl_easy_init());
  if (handle) curl_easy_reset(handle.get());
  return handle.get();
}

void Get(const std::string& url, std::int64_t max_body, long stall, Transfer& out) {
  CURL* h = ThreadHandle();
  if (!h) {
    out.error = "could not create an HTTP client handle";
    return;
  }
  // The library takes a C string: a URL with a NUL byte would be fetched cut short.
  if (url.find('\0') != std::string::npos) {
    out.error = "url contains a NUL byte";
    return;
  }
  Collected t;
  t.handle = h;
  t.max_body = max_body;
  char error_text[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // Remote data must not reach file://, gopher:// and the like, not even by a redirect.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // No overall time-out (large downloads may take long), but a server that sends nothing
  // at all for the stall time does not hang the run.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, stall);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stall);
  // A body announced larger than the cap is refused before it is sent.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body));
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

  const CURLcode code = curl_easy_perform(h);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  std::string error = error_text[0] ? std::string(error_text) : curl_easy_strerror(code);

  Response& r = t.response;
  r.StatusCode = t.status;
  std::string_view reason = t.reason.empty() ? ReasonPhrase(t.status) : t.reason;
  r.Status = std::to_string(t.status);
  if (!reason.empty()) {
    r.Status += ' ';
    r.Status.append(reason);
  }
  if (code == CURLE_OK) {
    out.end = Transfer::End::kResponse;
    out.response = std::move(r);
    return;
  }
  if (t.over_limit || code == CURLE_FILESIZE_EXCEEDED) {
    out.end = Transfer::End::kOverLimit;
    return;
  }
  // A final response whose body broke off is a response with a body error; anything
  // before that (connecting, TLS, redirects) is a transport error.
  const bool redirecting = t.status >= 300 && t.status < 400 && t.saw_location;
  if (t.headers_complete && !redirecting) {
    r.BodyError = error;
    out.end = Transfer::End::kResponse;
    out.response = std::move(r);
    return;
  }
  out.error = std::move(error);
}

std::optional<std::string> UrlPath(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* raw = nullptr;
  if (curl_url_get(u.get(), CURLUPART_PATH, &raw, CURLU_URLDECODE) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string path(raw);
  curl_free(raw);
  return path;
}

std::string Md5Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < n; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

constexpr TransferApi kTransfer{Get, UrlPath, Md5Hex};

}  // namespace
}  // namespace quorvel::webrequest

extern "C" __attribute__((visibility("default"))) const void* quorvel_curl_transfer_v1() {
  return &quorvel::webrequest::kTransfer;
}
