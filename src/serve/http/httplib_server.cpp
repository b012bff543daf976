// The HTTP server on cpp-httplib, in the plugin quorvel-serve.so.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <charconv>
#include <memory>
#include <thread>

#include <httplib.h>

#include "helper/file_io.h"
#include "helper/url.h"
#include "logger/logger.h"
#include "serve/file_server.h"
#include "serve/http_server.h"
#include "serve/live_reload.h"

namespace quorvel::serve {
namespace {

// Threads for everything else: files, and browsers' parallel connections.
constexpr int kFileThreads = 8;
// How often an open page hears from the server when nothing happens; a closed page is
// noticed at such a write.
constexpr std::chrono::milliseconds kKeepAlive{2000};
constexpr size_t kChunk = 64 * 1024;

std::uint64_t ParseGeneration(const std::string& text, std::uint64_t fallback) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
  return value;
}

class HttplibServer final : public HttpServer {
 public:
  HttplibServer(std::string root, EventHub& hub);
  ~HttplibServer() override { Stop(); }

  helper::Result<int> Bind(const std::string& host, int port) override;
  void Start() override;
  void Stop() override;

 private:
  FileServer files_;
  EventHub& hub_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

HttplibServer::HttplibServer(std::string root, EventHub& hub)
    : files_(std::move(root)), hub_(hub), server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(kMaxPages + kFileThreads); };
  server_->set_keep_alive_timeout(2);
  // The library's default also sets SO_REUSEPORT, with which a second server on the same
  // port would listen too and take half of the requests. SO_REUSEADDR alone lets a restart
  // bind while connections of the last run linger, and a live listener still refuses.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Nothing here takes a body: refused before it is read, never held in memory.
  server_->set_payload_max_length(0);
  server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    // The library would cut every answer to the requested ranges itself, all of them in
    // memory; FileServer answers one range of a file and ignores the rest.
    const_cast<httplib::Request&>(req).ranges.clear();
    if (req.method != "GET" && req.method != "HEAD") {
      res.status = 405;
      res.set_header("Allow", "GET, HEAD");
      res.set_content("405 method not allowed\n", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Transfer-Encoding") ||
        req.get_header_value<std::uint64_t>("Content-Length") > 0) {
      res.status = 413;
      res.set_content("413 a request body is not accepted\n", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server_->Get(
      std::string(kEventsPath), [this](const httplib::Request& req, httplib::Response& res) {
        auto client = std::make_shared<EventHub::Client>();
        std::uint64_t generation = hub_.Generation();
        if (!hub_.Join(*client, ParseGeneration(req.get_param_value("since"), generation))) {
          res.status = 503;
          res.set_content("too many open pages\n", "text/plain; charset=utf-8");
          return;
        }
        res.set_header("Cache-Control", "no-cache");
        auto opened = std::make_shared<bool>(false);
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, client, opened](size_t, httplib::DataSink& sink) {
              std::string event;
              if (!*opened) {
                *opened = true;
                event = "retry: 1000\n\n";
              } else {
                event = hub_.Next(*client, kKeepAlive);
              }
              if (event.empty()) {
                sink.done();
                return true;
              }
              return sink.write(event.data(), event.size());
            },
            [this](bool) { hub_.Leave(); });
      });

  // Any path, line breaks included ("." would not match them).
  server_->Get(R"([\s\S]*)", [this](const httplib::Request& req, httplib::Response& res) {
    std::uint64_t generation = hub_.Generation();
    FileReply reply =
        files_.Respond({req.path, req.get_header_value("Accept-Encoding"),
                        req.get_header_value("If-None-Match"), req.get_header_value("Range")},
                       {ReloadScript(generation), "g" + std::to_string(generation)});
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.file) {
      std::shared_ptr<helper::InputFile> file = reply.file;
      off_t start = reply.offset;
      res.set_content_provider(
          static_cast<size_t>(reply.size), reply.content_type,
          [file, start](size_t offset, size_t length, httplib::DataSink& sink) {
            std::string buffer(std::min(length, kChunk), '\0');
            ssize_t n =
                pread(file->fd(), buffer.data(), buffer.size(), start + static_cast<off_t>(offset));
            return n > 0 && sink.write(buffer.data(), static_cast<size_t>(n));
          });
    } else if (!reply.content_type.empty()) {
      res.set_content(reply.body, reply.content_type);
    }
  });

  // The method is one the library knows; the path is logged encoded, so request bytes never
  // reach the log as they came.
  server_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
    logger::I("%s %s %d", req.method, helper::PercentEncodePath(req.path), res.status);
  });
}

helper::Result<int> HttplibServer::Bind(const std::string& host, int port) {
  errno = 0;
  int bound =
      port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (bound >= 0) return bound;
  // The library answers only whether it worked; errno still holds why bind or listen failed.
  int error = errno;
  if (error == EADDRINUSE) return helper::Fail(std::string(kAddressInUse));
  return helper::Fail(error != 0 ? helper::ErrnoText(error) : "no such address");
}

void HttplibServer::Start() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

void HttplibServer::Stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::unique_ptr<HttpServer> Make(std::string root, EventHub& hub) {
  return std::make_unique<HttplibServer>(std::move(root), hub);
}

constexpr HttpServerApi kApi{Make};

}  // namespace
}  // namespace quorvel::serve

extern "C" __attribute__((visibility("default"))) const void* quorvel_serve_http_v1() {
  return &quorvel::serve::kApi;
}
