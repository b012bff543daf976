// Regular expressions from configuration and templates: RE2 syntax, leftmost-first
// matching, unanchored search unless the pattern anchors itself.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <re2/re2.h>

namespace quorvel::helper {

// Compiles `pattern`; on failure returns nullptr and sets `error` to the library's text.
std::unique_ptr<RE2> CompileRegexp(std::string_view pattern, std::string* error);

// As CompileRegexp, but compiles each distinct pattern once per process: patterns from the
// configuration are applied to every page and directory. The expression lives until the
// process ends. Thread-safe.
const RE2* CompileRegexpCached(std::string_view pattern, std::string* error);

// Appends `templ` to `out` with group references expanded: "$name" or "${name}", where the
// name is the longest run of letters, digits and "_" ("$1x" names the group "1x"); an
// all-digit name without a leading zero is a group number; "$$" is "$"; an unknown group
// gives nothing; a "$" not followed by a valid name stays a plain "$".
void ExpandTemplate(std::string& out, std::string_view templ, const RE2& re,
                    std::span<const std::string_view> groups);

// Replaces every match of `re` in `input` by the expansion of `templ`, leftmost first and
// without overlap. An empty match right after the previous match is not replaced, so
// patterns that match both empty and non-empty text replace once.
std::string ReplaceAll(const RE2& re, std::string_view input, std::string_view templ);

// The groups of the leftmost match of `re` in `str` by name: each group's text, empty for a
// group that took no part. Groups without a name all go under the empty name, the last
// one winning. No match gives an empty map.
std::map<std::string, std::string> GetRegexpParams(const RE2& re, std::string_view str);

}  // namespace quorvel::helper
