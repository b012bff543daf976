// Answers a request for a file of the served directory: the path decoded once, cleaned and
// resolved through symbolic links, never leaving the served directory; directories answer
// with their index.html (or a redirect to the path with a slash); gzip and Brotli
// companions are chosen by the request's Accept-Encoding when not older than their file;
// ETag and If-None-Match; one byte range of a file.
//
// Any thread may call it; it only reads the file system. Nothing fails: every fault is an
// answer (404, 400, ...).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "helper/file_io.h"

namespace quorvel::serve {

struct FileRequest {
  std::string path;  // decoded once, as the request line had it
  std::string accept_encoding;
  std::string if_none_match;
  std::string range;  // the Range header; HTML answers, made in memory, ignore it
};

// What an HTML page gets in the answer (never on disk): `script` before the last
// "</body>", and `tag` in its ETag, since the page's text changes with it.
struct HtmlInsert {
  std::string script;
  std::string tag;
};

struct FileReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string content_type;
  // The body: `size` bytes of `file` from `offset` when set, else `body`.
  std::string body;
  std::shared_ptr<helper::InputFile> file;
  off_t offset = 0;
  off_t size = 0;
};

// The real path of `path` (absolute, links resolved), or empty when it does not resolve.
std::string RealPath(const std::string& path);

// Where a request path leads.
struct Resolved {
  enum class Kind { kFile, kRedirect, kNotFound, kBadRequest } kind = Kind::kNotFound;
  std::string path;  // the real path of the file, or the redirect's location
};

// `root` must be a real path (no links, absolute). A path that leaves it lexically or
// through a link, or names anything but a regular file or a directory, is not found.
Resolved ResolveRequestPath(const std::string& root, std::string_view request_path);

// Whether `accept_encoding` allows `coding` ("gzip", "br"): named with a q above 0, or
// covered by "*" when not named.
bool AcceptsEncoding(std::string_view accept_encoding, std::string_view coding);

// `html` with `script` before its last "</body>" (any case), or at its end without one.
std::string InsertBeforeBodyEnd(std::string_view html, std::string_view script);

// The media type of a file by its extension; "application/octet-stream" when unknown.
std::string ContentTypeOf(std::string_view path);

class FileServer {
 public:
  explicit FileServer(std::string root) : root_(std::move(root)) {}

  FileReply Respond(const FileRequest& request, const HtmlInsert& insert) const;

 private:
  FileReply NotFound(const HtmlInsert& insert) const;

  std::string root_;
};

}  // namespace quorvel::serve
