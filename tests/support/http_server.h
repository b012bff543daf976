// A real HTTP(S) server for tests that fetch: tests/support/http_server.py run on
// 127.0.0.1 on a free port, for as long as this object lives.
#pragma once

#include <sys/types.h>

#include <string>

namespace quorvel::testing {

class HttpServer {
 public:
  // Starts the server and waits until it serves; aborts the test program if it cannot.
  // `routes_json`: the routes object (see http_server.py); `files_dir`: served for paths no
  // route names (empty: none); `tls`: HTTPS with a self-signed certificate.
  explicit HttpServer(const std::string& routes_json, const std::string& files_dir = "",
                      bool tls = false);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (https with tls).
  std::string Url(const std::string& path) const;
  // How many requests the server has had for `path` (query left out).
  int Count(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
  bool tls_ = false;
  std::string work_dir_;
};

}  // namespace quorvel::testing
