// A fast scan of an HTML page for what the link check needs: the href and src values in
// document order, and the fragment targets (id attributes, and name attributes of <a>).
//
// Not a full HTML parser: it reads tags and their attributes, skips comments, declarations
// and the contents of <script> and <style>, and decodes character references in attribute
// values. Pure function; any thread.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorvel::check {

struct ScannedPage {
  std::vector<std::string> Links;  // href and src values, decoded, in document order
  std::unordered_set<std::string> Anchors;
};

ScannedPage ScanHtml(std::string_view html);

// `value` with its character references (&amp; &#233; &#xE9;) replaced, as browsers read
// attribute values.
std::string DecodeEntities(std::string_view value);

}  // namespace quorvel::check
