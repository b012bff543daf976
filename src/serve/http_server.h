// The HTTP side of the server: files of the served directory (through FileServer, HTML
// with the reload script) and the event stream of the live reload, on cpp-httplib.
//
// Owned by the serve loop on the main thread; requests run on the library's pool, one
// thread per connection, with room for a fixed number of open pages besides.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "helper/result.h"
#include "serve/file_server.h"
#include "serve/live_reload.h"

namespace httplib {
class Server;
}

namespace quorvel::serve {

// Why Bind fails when another program listens on the port.
inline constexpr std::string_view kAddressInUse = "address in use";

class HttpServer {
 public:
  // Serves `root` (a real path) and the events of `hub`, which outlives the server.
  HttpServer(std::string root, EventHub& hub);
  ~HttpServer();

  // Binds `host`:`port` (0: a free port); answers the bound port, or why not
  // (kAddressInUse, else the system's error text).
  helper::Result<int> Bind(const std::string& host, int port);
  // Answers requests on a thread of its own until Stop.
  void Start();
  // Stops accepting, waits for the requests under way; stop the hub first so that open
  // pages let go of their threads.
  void Stop();

 private:
  FileServer files_;
  EventHub& hub_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

}  // namespace quorvel::serve
