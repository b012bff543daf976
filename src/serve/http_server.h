// The HTTP side of the server: files of the served directory (through FileServer, HTML
// with the reload script) and the event stream of the live reload, on cpp-httplib in a
// plugin loaded on the first use; one that cannot be loaded ends the process.
//
// Owned by the serve loop on the main thread; requests run on the library's pool, one
// thread per connection, with room for a fixed number of open pages besides.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "helper/result.h"
#include "serve/live_reload.h"

namespace quorvel::serve {

// Why Bind fails when another program listens on the port.
inline constexpr std::string_view kAddressInUse = "address in use";

class HttpServer {
 public:
  virtual ~HttpServer() = default;

  // Binds `host`:`port` (0: a free port); answers the bound port, or why not
  // (kAddressInUse, else the system's error text).
  virtual helper::Result<int> Bind(const std::string& host, int port) = 0;
  // Answers requests on a thread of its own until Stop.
  virtual void Start() = 0;
  // Stops accepting, waits for the requests under way; stop the hub first so that open
  // pages let go of their threads. The destructor stops too.
  virtual void Stop() = 0;
};

// Serves `root` (a real path) and the events of `hub`, which outlives the server.
std::unique_ptr<HttpServer> MakeHttpServer(std::string root, EventHub& hub);

// The table of the plugin quorvel-serve.so (http/) that holds the server on cpp-httplib: the
// library and the TLS libraries it links are loaded with it, on the first MakeHttpServer. The
// plugin uses the program's own functions (logger, helper, FileServer, EventHub), exported to
// it by the program (cmake/plugin_exports.list). The entry's name carries the table's version.
struct HttpServerApi {
  std::unique_ptr<HttpServer> (*make)(std::string root, EventHub& hub);
};
inline constexpr char kHttpPlugin[] = "quorvel-serve.so";
inline constexpr char kHttpEntry[] = "quorvel_serve_http_v1";

}  // namespace quorvel::serve
