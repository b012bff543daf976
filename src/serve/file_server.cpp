/*
 * Turns a request path into a reply for a file under the root. ResolveRequestPath maps the path to
 * a real file, a redirect or an error, and Respond builds the reply from that. HTML pages are read
 * whole and get the insert's script, so they skip companions and ranges. Other files may be
 * swapped for a newer .br or .gz companion the client accepts, then cut to one byte range. Each
 * file reply carries an ETag, made from the opened file plus a variant suffix, and it is checked
 * against If-None-Match before any body is set.
 */
#include "serve/file_server.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "helper/file_time.h"
#include "helper/path_clean.h"
#include "helper/url.h"
#include "serve/byte_range.h"
#include "serve/header_text.h"

namespace quorvel::serve {
namespace {

// Whether file `a` was modified no earlier than file `b`.
bool NotOlder(const std::string& a, const std::string& b) {
  struct stat a_info {};
  struct stat b_info {};
  // A file that cannot be stat'ed counts as older, so its companion is skipped.
  if (stat(a.c_str(), &a_info) != 0 || stat(b.c_str(), &b_info) != 0) return false;
  // Equal modification times count as not older.
  return !helper::Earlier(a_info.st_mtim, b_info.st_mtim);
}

// The real path of `path` when it is a regular file inside `root`, else empty.
std::string RegularFileWithin(const std::string& root, const std::string& path) {
  // The root check and the regular-file check run on the resolved path. A link pointing out of the
  // root, or at a directory, yields empty.
  std::string real = RealPath(path);
  struct stat info {};
  if (real.empty() || !helper::IsWithin(root, real) || stat(real.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return {};
  }
  return real;
}

bool IsHtml(std::string_view path) {
  std::string lower = AsciiLower(path);
  // Lowercased first, so "INDEX.HTM" also counts as HTML.
  return lower.ends_with(".html") || lower.ends_with(".htm");
}

// Identifies the bytes of an answer: the file (inode, size, modification time) and the variant.
std::string ETagOf(int fd, std::string_view variant) {
  struct stat info {};
  fstat(fd, &info);
  // The inode, the size and the modification time in nanoseconds are written in hex and followed
  // by the variant, all inside quotes. For example, inode 26, size 512 and variant "-br" give
  // "1a-200-<ns>-br".
  return fmt::format("\"{:x}-{:x}-{:x}{}\"", static_cast<unsigned long long>(info.st_ino),
                     static_cast<unsigned long long>(info.st_size),
                     static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1'000'000'000ULL +
                         static_cast<unsigned long long>(info.st_mtim.tv_nsec),
                     variant);
}

bool MatchesETag(std::string_view if_none_match, std::string_view etag) {
  while (!if_none_match.empty()) {
    size_t comma = if_none_match.find(',');
    std::string_view item = TrimBlanks(if_none_match.substr(0, comma));
    // Weak tags compare as strong ones: the "W/" prefix is dropped before comparing.
    if (item.starts_with("W/")) item.remove_prefix(2);
    // A "*" anywhere in the list matches every ETag.
    if (item == "*" || item == etag) return true;
    if (comma == std::string_view::npos) break;
    if_none_match.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::string RealPath(const std::string& path) {
  // With a null buffer, realpath allocates the result, which is copied and then freed here.
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result(real);
  std::free(real);
  return result;
}

Resolved ResolveRequestPath(const std::string& root, std::string_view request_path) {
  using Kind = Resolved::Kind;
  // An embedded NUL would cut the path short once it is passed to the system as a C string. It is
  // refused like a path that does not start with '/'.
  if (request_path.empty() || request_path.front() != '/' ||
      request_path.find('\0') != std::string_view::npos) {
    return {Kind::kBadRequest, {}};
  }
  // "/.." cleans to "/": lexically the path cannot climb above the root; links are
  // checked on the real path below.
  std::string clean = helper::CleanPath(request_path);
  std::string real = RealPath(clean == "/" ? root : root + clean);
  struct stat info {};
  // Containment is checked on the real path, which catches a link inside the root that points
  // outside it. For example, with root /srv and /srv/x linked to /etc, the path resolves to /etc
  // and is not found.
  if (real.empty() || !helper::IsWithin(root, real) || stat(real.c_str(), &info) != 0) {
    return {Kind::kNotFound, {}};
  }
  bool slash = request_path.back() == '/';
  // A directory asked for without its trailing slash is redirected to the slashed, percent-encoded
  // path, so "/docs" goes to "/docs/".
  if (S_ISDIR(info.st_mode)) {
    // "/.." cleans to "/", which already ends with the slash.
    if (!slash)
      return {Kind::kRedirect, helper::PercentEncodePath(clean == "/" ? clean : clean + "/")};
    // The index is resolved again, so an index.html that links out of the root or names a
    // directory gives not found.
    std::string index = RegularFileWithin(root, real + "/index.html");
    if (index.empty()) return {Kind::kNotFound, {}};
    return {Kind::kFile, index};
  }
  // A regular file asked for with a trailing slash is not found, as is anything else such as a
  // device or a socket.
  if (!S_ISREG(info.st_mode) || slash) return {Kind::kNotFound, {}};
  return {Kind::kFile, real};
}

bool AcceptsEncoding(std::string_view accept_encoding, std::string_view coding) {
  // An explicit entry for the coding overrides "*" whatever their order. For example, "*,
  // gzip;q=0" refuses gzip but allows br. When a name repeats, its last entry wins.
  std::optional<bool> named;
  bool star = false;
  while (!accept_encoding.empty()) {
    size_t comma = accept_encoding.find(',');
    std::string_view item = accept_encoding.substr(0, comma);
    accept_encoding =
        comma == std::string_view::npos ? std::string_view() : accept_encoding.substr(comma + 1);
    size_t semicolon = item.find(';');
    std::string name = AsciiLower(TrimBlanks(item.substr(0, semicolon)));
    bool allowed = true;
    if (semicolon != std::string_view::npos) {
      std::string_view param = TrimBlanks(item.substr(semicolon + 1));
      if (param.starts_with("q=") || param.starts_with("Q=")) {
        // Only a parameter right after the name is read as q. A q of zero, or text strtod cannot
        // read (which gives 0), refuses the coding.
        allowed = std::strtod(std::string(param.substr(2)).c_str(), nullptr) > 0;
      }
    }
    // Names are lowercased before comparing, so `coding` must be passed in lower case.
    if (name == coding) named = allowed;
    if (name == "*") star = allowed;
  }
  return named.value_or(star);
}

std::string InsertBeforeBodyEnd(std::string_view html, std::string_view script) {
  // Lowercasing keeps every byte position, so the index found in `lower` is valid in `html`, and
  // the closing tag matches in any case.
  std::string lower = AsciiLower(html);
  size_t at = lower.rfind("</body>");
  if (at == std::string::npos) at = html.size();
  std::string result;
  result.reserve(html.size() + script.size());
  result.append(html.substr(0, at)).append(script).append(html.substr(at));
  return result;
}

std::string ContentTypeOf(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 30> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".xml", "application/xml"},
      {".rss", "application/rss+xml"},
      {".atom", "application/atom+xml"},
      {".txt", "text/plain; charset=utf-8"},
      {".md", "text/markdown; charset=utf-8"},
      {".csv", "text/csv; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".bmp", "image/bmp"},
      {".avif", "image/avif"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".pdf", "application/pdf"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
      {".mp3", "audio/mpeg"},
      {".gz", "application/gzip"},
      {".wasm", "application/wasm"},
  }};
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot counts only when it comes after the last slash, so "/v1.2/README" has no extension and
  // is served as octet-stream.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    // Extensions compare lowercased, so "PHOTO.JPG" is image/jpeg.
    std::string ext = AsciiLower(path.substr(dot));
    for (const auto& [known, type] : kTypes) {
      if (ext == known) return std::string(type);
    }
  }
  return "application/octet-stream";
}

FileReply FileServer::Respond(const FileRequest& request, const HtmlInsert& insert) const {
  FileReply reply;
  Resolved resolved = ResolveRequestPath(root_, request.path);
  switch (resolved.kind) {
    case Resolved::Kind::kBadRequest:
      reply.status = 400;
      reply.content_type = "text/plain; charset=utf-8";
      reply.body = "400 bad request\n";
      return reply;
    case Resolved::Kind::kRedirect:
      reply.status = 301;
      reply.headers.emplace_back("Location", resolved.path);
      return reply;
    case Resolved::Kind::kNotFound:
      return NotFound(insert);
    case Resolved::Kind::kFile:
      break;
  }
  const std::string& path = resolved.path;
  reply.content_type = ContentTypeOf(path);
  // Every file reply, a 304 included, carries no-cache, so browsers revalidate with the ETag each
  // time.
  reply.headers.emplace_back("Cache-Control", "no-cache");

  if (IsHtml(path)) {
    auto file = helper::OpenFile(path);
    if (!file) return NotFound(insert);
    // The insert's tag joins the ETag because the served text depends on the script. A new
    // generation changes the tag and so the ETag, and a cached page is not reused.
    std::string etag = ETagOf(file.value().fd(), "-" + insert.tag);
    reply.headers.emplace_back("ETag", etag);
    // The tag is compared before the file is read, so a matching 304 costs only the open and the
    // fstat.
    if (MatchesETag(request.if_none_match, etag)) {
      reply.status = 304;
      return reply;
    }
    auto text = file.value().ReadAll();
    if (!text) return NotFound(insert);
    // HTML bodies are built in memory, and the Range header is never looked at for them.
    reply.body = InsertBeforeBodyEnd(text.value(), insert.script);
    return reply;
  }

  // A companion goes out when the client takes its coding, as the generated .htaccess
  // makes Apache do; Brotli first, it is the smaller. One older than its file is left from
  // a build that compressed what the last one did not: it holds other bytes.
  std::string chosen = path;
  std::string coding;
  bool has_companion = false;
  // Brotli is tried before gzip. The first accepted one wins, because `coding` is set only while
  // it is still empty.
  for (std::string_view candidate : {"br", "gzip"}) {
    std::string companion = RegularFileWithin(root_, path + (candidate == "br" ? ".br" : ".gz"));
    if (companion.empty() || !NotOlder(companion, path)) continue;
    // This is set for any usable companion, even one this client refuses, so Vary goes to every
    // client whose answer could differ.
    has_companion = true;
    if (coding.empty() && AcceptsEncoding(request.accept_encoding, candidate)) {
      chosen = companion;
      coding = candidate;
    }
  }
  if (has_companion) reply.headers.emplace_back("Vary", "Accept-Encoding");
  auto file = helper::OpenFile(chosen);
  if (!file) return NotFound(insert);
  // Each coding gets its own ETag suffix, and the tag comes from the file actually opened, so
  // encoded and plain bytes never share an ETag.
  std::string etag = ETagOf(file.value().fd(), coding.empty() ? "" : "-" + coding);
  reply.headers.emplace_back("ETag", etag);
  if (!coding.empty()) reply.headers.emplace_back("Content-Encoding", coding);
  // The 304 keeps the ETag and Content-Encoding headers already added.
  if (MatchesETag(request.if_none_match, etag)) {
    reply.status = 304;
    return reply;
  }
  struct stat info {};
  // This is the size of the file actually opened, which is the compressed size when a companion
  // was chosen, so ranges index the encoded bytes.
  fstat(file.value().fd(), &info);
  reply.headers.emplace_back("Accept-Ranges", "bytes");
  RangeAnswer range = ParseRange(request.range, info.st_size);
  switch (range.kind) {
    case RangeAnswer::Kind::kWhole:
      reply.size = info.st_size;
      break;
    case RangeAnswer::Kind::kPart:
      reply.status = 206;
      // The end is inclusive: offset 100 and length 50 of a 1000-byte file give "bytes
      // 100-149/1000".
      reply.headers.emplace_back("Content-Range",
                                 fmt::format("bytes {}-{}/{}", range.offset,
                                             range.offset + range.length - 1, info.st_size));
      reply.offset = range.offset;
      reply.size = range.length;
      break;
    case RangeAnswer::Kind::kUnsatisfiable:
      reply.status = 416;
      reply.headers.emplace_back("Content-Range", fmt::format("bytes */{}", info.st_size));
      reply.content_type = "text/plain; charset=utf-8";
      reply.body = "416 range not satisfiable\n";
      return reply;
  }
  // Ownership of the open file passes to the reply, and `body` stays empty.
  reply.file = std::make_shared<helper::InputFile>(std::move(file).value());
  return reply;
}

FileReply FileServer::NotFound(const HtmlInsert& insert) const {
  FileReply reply;
  reply.status = 404;
  reply.headers.emplace_back("Cache-Control", "no-cache");
  // The custom page is used only as a regular file inside the root, and it gets the same script as
  // other pages. When it is missing or unreadable, a plain text body is sent instead.
  std::string page = RegularFileWithin(root_, root_ + "/404.html");
  if (!page.empty()) {
    if (auto text = helper::ReadFile(page)) {
      reply.content_type = "text/html; charset=utf-8";
      reply.body = InsertBeforeBodyEnd(text.value(), insert.script);
      return reply;
    }
  }
  reply.content_type = "text/plain; charset=utf-8";
  reply.body = "404 page not found\n";
  return reply;
}

}  // namespace quorvel::serve
