/*
 * Writes one code block as HTML while KSyntaxHighlighting tokenizes it line by line. Write opens
 * the pre/code frame and feeds each line to WriteLine, which calls highlightLine; the base class
 * calls applyFormat back for each token. WriteUpTo then appends the escaped bytes inside merged
 * style spans. out_, line_, written_ and out_css_ are state shared by these calls during one
 * Write. CSS strings are cached per format id.
 */
#include "highlight/engine/html_writer.h"

#include <algorithm>

#include <QColor>
#include <QString>

namespace highlight {
namespace {

namespace ksh = KSyntaxHighlighting;

// The "no style" value, passed by reference to WriteUpTo and compared with out_css_.
const std::string kNoStyle;

void AppendEscaped(std::string_view text, std::string& out) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

std::string ColorName(QRgb rgb) {
  return QColor(rgb).name().toStdString();
}

}  // namespace

// An invalid definition is recorded so that WriteLine skips highlightLine and every line is
// written unstyled.
HtmlWriter::HtmlWriter(const ksh::Definition& definition, const ksh::Theme& theme)
    : has_definition_(definition.isValid()) {
  setDefinition(definition);
  setTheme(theme);
  // Sets the colour of the pre element; CssFor leaves out token colours equal to it.
  normal_color_ = ColorName(theme.textColor(ksh::Theme::Normal));
}

void HtmlWriter::Write(std::string_view code, std::string& out) {
  out_ = &out;
  const ksh::Theme& current = theme();
  out += "<pre tabindex=\"0\" style=\"color:";
  out += normal_color_;
  out += ";background-color:";
  out += ColorName(current.editorColor(ksh::Theme::BackgroundColor));
  out += ";\"><code>";
  // Each Write starts from the initial context, so the state of a previous block does not carry
  // over.
  state_ = ksh::State();
  while (!code.empty()) {
    size_t end = code.find('\n');
    // Each piece keeps its '\n'. A final newline adds no empty line, and empty code writes only
    // the frame.
    end = end == std::string_view::npos ? code.size() : end + 1;
    WriteLine(code.substr(0, end));
    code.remove_prefix(end);
  }
  out += "</code></pre>";
  out_ = nullptr;
}

void HtmlWriter::WriteLine(std::string_view line) {
  // Write never passes an empty piece, so back() has a byte to read.
  bool has_newline = line.back() == '\n';
  line_ = has_newline ? line.substr(0, line.size() - 1) : line;
  written_ = 0;
  *out_ += "<span>";
  if (has_definition_) {
    // Empty lines too: a definition may switch context on them.
    MapOffsets(line_);
    QString text = QString::fromUtf8(line_.data(), static_cast<int>(line_.size()));
    // Calls applyFormat for this line's tokens before it returns, and returns the state for the
    // next line.
    state_ = highlightLine(text, state_);
  }
  // Writes any uncovered rest of the line unstyled; reaching the line end also closes an open
  // span.
  WriteUpTo(line_.size(), kNoStyle);
  if (has_newline) *out_ += '\n';
  *out_ += "</span>";
}

// The highlighter counts UTF-16 units; the output is the original UTF-8 bytes.
void HtmlWriter::MapOffsets(std::string_view line) {
  ascii_line_ = true;
  for (char c : line) {
    // In pure ASCII, UTF-16 indices equal byte offsets, so no table is built.
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii_line_ = false;
      break;
    }
  }
  if (ascii_line_) return;
  byte_offsets_.clear();
  for (size_t i = 0; i < line.size();) {
    auto lead = static_cast<unsigned char>(line[i]);
    // The lead byte gives the sequence length: "é" (C3 A9) is 2. This relies on CodeToHtml having
    // checked for strict UTF-8.
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    byte_offsets_.push_back(static_cast<uint32_t>(i));
    // A four-byte character is two UTF-16 units, and both map to its lead byte.
    if (length == 4) byte_offsets_.push_back(static_cast<uint32_t>(i));  // surrogate pair
    i += length;
  }
  // Sentinel for the line end: "aé" gives 0, 1, 3, so a token ending at unit 2 maps to byte 3.
  byte_offsets_.push_back(static_cast<uint32_t>(line.size()));
}

void HtmlWriter::applyFormat(int offset, int length, const ksh::Format& format) {
  if (offset < 0 || length <= 0) return;
  // The offset and length are clamped to the line's UTF-16 unit count, so no index goes past the
  // table.
  size_t units = ascii_line_ ? line_.size() : byte_offsets_.size() - 1;
  size_t first = std::min(static_cast<size_t>(offset), units);
  size_t last = std::min(first + static_cast<size_t>(length), units);
  size_t start = ascii_line_ ? first : byte_offsets_[first];
  size_t end = ascii_line_ ? last : byte_offsets_[last];
  // A token lying wholly within the bytes already written is dropped; one that overlaps writes
  // only its part after written_.
  if (end <= written_) return;
  // The gap before the token goes out unstyled first.
  WriteUpTo(start, kNoStyle);
  WriteUpTo(end, CssFor(format));
}

void HtmlWriter::WriteUpTo(size_t end, const std::string& css) {
  if (end <= written_) return;
  // A span is closed and reopened only when the style changes, so neighbouring tokens of one style
  // share a span.
  if (css != out_css_) {
    if (!out_css_.empty()) *out_ += "</span>";
    if (!css.empty()) {
      *out_ += "<span style=\"";
      *out_ += css;
      *out_ += "\">";
    }
    out_css_ = css;
  }
  AppendEscaped(line_.substr(written_, end - written_), *out_);
  written_ = end;
  // Closing at the line end keeps token spans from crossing the line's own span and its newline.
  if (end == line_.size() && !out_css_.empty()) {
    *out_ += "</span>";
    out_css_.clear();
  }
}

const std::string& HtmlWriter::CssFor(const ksh::Format& format) {
  // A new id gets an empty string; an existing entry returns at once, even an empty one. Element
  // references in an unordered_map survive rehashing.
  auto [entry, inserted] = css_by_format_.try_emplace(format.id());
  if (!inserted) return entry->second;
  const ksh::Theme& current = theme();
  std::string& css = entry->second;
  // The default text style keeps an empty CSS, so its tokens get no span.
  if (format.isDefaultTextStyle(current)) return css;
  if (format.hasTextColor(current)) {
    std::string color = format.textColor(current).name().toStdString();
    if (color != normal_color_) css += "color:" + color + ";";
  }
  if (format.hasBackgroundColor(current)) {
    css += "background-color:" + format.backgroundColor(current).name().toStdString() + ";";
  }
  if (format.isBold(current)) css += "font-weight:bold;";
  if (format.isItalic(current)) css += "font-style:italic;";
  bool underline = format.isUnderline(current);
  bool strike = format.isStrikeThrough(current);
  if (underline || strike) {
    css += "text-decoration:";
    css += underline && strike ? "underline line-through;"
           : underline         ? "underline;"
                               : "line-through;";
  }
  // "color:#ff0000;font-weight:bold;" loses its trailing ';'.
  if (!css.empty()) css.pop_back();  // the last ';'
  return css;
}

}  // namespace highlight
