// Writes one code block as HTML with inline styles while KSyntaxHighlighting tokenizes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <KSyntaxHighlighting/AbstractHighlighter>
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/State>
#include <KSyntaxHighlighting/Theme>

namespace highlight {

class HtmlWriter final : public KSyntaxHighlighting::AbstractHighlighter {
 public:
  // An invalid definition writes the code as plain text in the theme's colours.
  HtmlWriter(const KSyntaxHighlighting::Definition& definition,
             const KSyntaxHighlighting::Theme& theme);

  // Appends the whole block to `out`. `code` must be valid UTF-8.
  void Write(std::string_view code, std::string& out);

 protected:
  void applyFormat(int offset, int length, const KSyntaxHighlighting::Format& format) override;

 private:
  void WriteLine(std::string_view line);
  void MapOffsets(std::string_view line);
  // Writes line_ up to byte `end` in the style `css` ("" for none), merging equal neighbours.
  void WriteUpTo(size_t end, const std::string& css);
  const std::string& CssFor(const KSyntaxHighlighting::Format& format);

  bool has_definition_;
  std::string out_css_;  // the style of the open token span; empty when none is open
  std::string* out_ = nullptr;
  KSyntaxHighlighting::State state_;
  std::string_view line_;
  size_t written_ = 0;  // bytes of line_ already written
  bool ascii_line_ = true;
  std::vector<uint32_t> byte_offsets_;  // UTF-16 index in the line -> byte offset in line_
  std::unordered_map<quint16, std::string> css_by_format_;
  std::string normal_color_;
};

}  // namespace highlight
