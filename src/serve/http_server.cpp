/*
 * MakeHttpServer forwards to the plugin table's make; the plugin object is constant-initialized,
 * so it exists before any call.
 */
#include "serve/http_server.h"

#include "plugin/plugin.h"

namespace quorvel::serve {
namespace {

constinit plugin::Plugin<HttpServerApi> http(kHttpPlugin, kHttpEntry, "-serve");

}  // namespace

std::unique_ptr<HttpServer> MakeHttpServer(std::string root, EventHub& hub) {
  return http.Get().make(std::move(root), hub);
}

}  // namespace quorvel::serve
