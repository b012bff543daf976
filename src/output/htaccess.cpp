/*
 * Builds and writes Apache .htaccess texts: a lone redirect for a subdirectory, and the root file
 * with its redirect, UTF-8 charsets and, per configured extension, rewrite rules that hand out the
 * precompressed .br and .gz companions. Both writers succeed without writing when the server type
 * is not "apache", and they run every configured value through CheckValue before any text is
 * built. Writing goes through helper::WriteFileIfChanged with mode 0644.
 */
#include "output/htaccess.h"

#include "helper/result.h"
#include "helper/write_if_changed.h"
#include "logger/logger.h"
#include "output/compress.h"

namespace quorvel::output {
namespace {

// The rules for one compressed variant of one extension: requests for a file whose
// companion with suffix `suffix` exists are rewritten to it when the client accepts
// `encoding`, and the companion is served with the original content type and encoding.
void AppendExtensionBlock(std::string& out, std::string_view quoted, std::string_view type,
                          std::string_view suffix, std::string_view encoding) {
  // For a key ".css" (quoted "\.css") and suffix "gz", the rewrite reads RewriteRule "^(.*)\.css"
  // "$1\.css\.gz" [QSA]. It applies only when Accept-encoding holds the encoding and the companion
  // exists with a nonzero size (-s); QSA keeps the query string.
  out.append("\n\n    ######").append(quoted).append(".").append(suffix);
  out.append("\n\n    RewriteCond \"%{HTTP:Accept-encoding}\" \"").append(encoding);
  out.append("\"\n    RewriteCond \"%{REQUEST_FILENAME}\\.").append(suffix);
  out.append("\" -s\n    RewriteRule \"^(.*)").append(quoted);
  out.append("\" \"$1").append(quoted).append("\\.").append(suffix);
  // A request already naming the companion is left unrewritten ("-") but sets no-gzip and
  // no-brotli, so the server's own compression modules do not encode the precompressed bytes
  // again.
  out.append("\" [QSA]\n\n    RewriteRule \"").append(quoted).append("\\.").append(suffix);
  out.append("$\" \"-\" [E=no-gzip:1,E=no-brotli]\n\n    <FilesMatch \"");
  out.append(quoted).append("\\.").append(suffix);
  // ForceType gives the companion the original file's content type instead of one chosen from its
  // suffix.
  out.append("$\">\n      ForceType '").append(type);
  out.append("; charset=UTF-8'\n      Header append Content-Encoding ").append(encoding);
  out.append("\n      Header append Vary Accept-Encoding\n    </FilesMatch>\n\n");
}

helper::Status CheckValue(std::string_view value, std::string_view what,
                          const std::string& config_file) {
  if (!HasControlCharacter(value)) return {};
  return helper::Failf("%s in '%s' contains a line break or another control character", what,
                       config_file);
}

// The configured values the root file is made of.
helper::Status CheckRootValues(const config::GlobalConfig& site, std::string_view go_to,
                               const std::string& root_config) {
  if (auto checked = CheckValue(go_to, "This.GoTo", root_config); !checked) return checked;
  // Extension keys and types come from the site's config.yml in the input directory, so their
  // errors name that file, while a GoTo error names the file passed in.
  const std::string site_config = site.Directories.Input + "/config.yml";
  for (const auto& [extension, type] : site.Compress.Extensions) {
    if (auto checked = CheckValue(extension, "a key of Compress.Extensions", site_config);
        !checked) {
      return checked;
    }
    const std::string what = "the content type of Compress.Extensions '" + extension + "'";
    if (auto checked = CheckValue(type, what, site_config); !checked) return checked;
  }
  return {};
}

helper::Status WriteConfigFile(const std::string& file, const std::string& text) {
  if (auto written = helper::WriteFileIfChanged(file, text, 0644); !written) {
    return helper::FailWith(written.error(), "could not write '%s'", file);
  }
  return {};
}

}  // namespace

bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x00 to 0x1f (tab and line breaks included) and DEL count; bytes from 0x80 up pass, so
    // UTF-8 text is accepted.
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

std::string QuoteMeta(std::string_view text) {
  static constexpr std::string_view kSpecial = "\\.+*?()|[]{}^$";
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    // Only the listed characters get a backslash: ".min.js" becomes "\.min\.js", while "-" and "/"
    // stay as they are.
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string RedirectText(std::string_view goTo) {
  std::string out = "RewriteEngine on\nRewriteRule ^$ %{REQUEST_URI}";
  out.append(goTo).append("/ [R,L]\n");
  return out;
}

std::string RootConfigText(std::string_view goTo, const config::CompressConfig& compress) {
  std::string out = "\nRewriteEngine on\n\n";
  // With an empty goTo there is no redirect; otherwise a request for the bare directory goes (R,
  // L) to its own URI plus goTo and "/".
  if (!goTo.empty())
    out.append("\nRewriteRule ^$ %{REQUEST_URI}").append(goTo).append("/ [R,L]\n\n");
  out.append(
      "\nAddCharset UTF-8 .html\nAddCharset UTF-8 .json\nAddCharset UTF-8 .js\n"
      "AddCharset UTF-8 .css\n\nRemoveLanguage .br\n\n<IfModule mod_headers.c>\n");
  for (const auto& [extension, type] : compress.Extensions) {
    const std::string quoted = QuoteMeta(extension);
    // With both formats enabled, the Brotli block of an extension comes before its gzip block.
    if (brotliSupported && compress.Brotli) AppendExtensionBlock(out, quoted, type, "br", "br");
    if (compress.GZIP) AppendExtensionBlock(out, quoted, type, "gz", "gzip");
  }
  out.append("\n</IfModule>\n");
  return out;
}

helper::Status htaccessRedirect(const config::WebserverConfig& server, const std::string& outDir,
                                const std::string& goTo, const std::string& configFile) {
  if (server.Type != "apache") return {};
  if (auto checked = CheckValue(goTo, "This.GoTo", configFile); !checked) return checked;
  const std::string file = outDir + "/.htaccess";
  logger::N("writing '%s' with redirect to: %s", file, goTo);
  return WriteConfigFile(file, RedirectText(goTo));
}

helper::Status WriteWebserverConfig(const config::GlobalConfig& site, const tree::TreeNode& root) {
  std::string_view go_to;
  if (root.Config.This.GoTo) go_to = *root.Config.This.GoTo;
  // Exactly one leading "/" is dropped: "/blog" yields "RewriteRule ^$ %{REQUEST_URI}blog/ [R,L]".
  if (go_to.starts_with('/')) go_to.remove_prefix(1);
  if (site.Webserver.Type != "apache") return {};
  if (auto checked = CheckRootValues(site, go_to, root.InputPath + "/config.yml"); !checked) {
    return checked;
  }
  const std::string file = site.Directories.Output + "/.htaccess";
  logger::N("writing webserver config to: %s", file);
  return WriteConfigFile(file, RootConfigText(go_to, site.Compress));
}

}  // namespace quorvel::output
