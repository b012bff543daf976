/*
 * Encodes and decodes the tab-separated, backslash-escaped report records, so a field holding tabs
 * or line breaks stays one field on one line.
 */
#include "serve/build_report.h"

namespace quorvel::serve {

std::string EncodeRecord(std::initializer_list<std::string_view> fields) {
  std::string record;
  for (std::string_view field : fields) {
    if (!record.empty()) record += '\t';
    for (char c : field) {
      switch (c) {
        case '\\':
          record += "\\\\";
          break;
        case '\t':
          record += "\\t";
          break;
        case '\n':
          record += "\\n";
          break;
        default:
          record += c;
      }
    }
  }
  record += '\n';
  return record;
}

std::vector<std::string> DecodeRecord(std::string_view line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      char next = line[++i];
      // Any other escaped character stands for itself; a lone trailing backslash falls to the last
      // branch and is kept as it is.
      fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace quorvel::serve
