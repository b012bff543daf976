// The web server configuration: Apache `.htaccess` files, written only when
// Webserver.Type is exactly "apache". Main thread only; a file that cannot be written is
// answered as "could not write '%s' (Error: %s)", which ends the run with status 1.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "config/global_config.h"
#include "helper/result.h"
#include "tree/tree_node.h"

namespace quorvel::output {

// Writes outDir/.htaccess redirecting requests for the directory itself to `goTo`, which
// comes from `configFile` (named when the value is refused, see below).
// Only for the web server type "apache" (`server`).
[[nodiscard]] helper::Status htaccessRedirect(const config::WebserverConfig& server,
                                              const std::string& outDir, const std::string& goTo,
                                              const std::string& configFile);

// Writes the root .htaccess into the output directory: the root's redirect, character sets
// and the rules that deliver the .br and .gz companions to clients that accept them.
//
// Both refuse a value (a GoTo, a key or content type of Compress.Extensions) that holds a line
// break or another control character, which would add directives of its own: an error naming
// the config file, status 1.
[[nodiscard]] helper::Status WriteWebserverConfig(const config::GlobalConfig& site,
                                                  const tree::TreeNode& root);

// The texts themselves.
std::string RedirectText(std::string_view goTo);
// `goTo` is the root's target without its leading "/"; empty for none.
std::string RootConfigText(std::string_view goTo, const config::CompressConfig& compress);

// Whether `text` holds an ASCII control character (a line break, a tab, DEL, ...).
bool HasControlCharacter(std::string_view text);

// `text` with a backslash before every character that has a meaning in a regular
// expression.
std::string QuoteMeta(std::string_view text);

}  // namespace quorvel::output
