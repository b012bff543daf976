// Unicode text as the filters see it: code points, Python's character classes, case
// mapping and normalization. Text is UTF-8; a byte that is not valid UTF-8 decodes to a
// code point of its own (U+DC80 + byte) and encodes back to the same byte, so no filter
// loses or corrupts bytes it does not understand.
#pragma once

#include <string>
#include <string_view>

namespace tmpl::text {

std::u32string Decode(std::string_view utf8);
std::string Encode(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t c);
// Number of code points (Python's len of a str).
size_t Length(std::string_view utf8);

// Python's str.isspace of one character (also what \s matches in Python's re).
bool IsSpace(char32_t c);
// Python's str.isalnum of one character; IsWord adds '_' (\w).
bool IsAlnum(char32_t c);
bool IsWord(char32_t c);
bool IsAsciiAlpha(char32_t c);
bool IsAsciiDigit(char32_t c);
// Decimal digits of any script (\d).
bool IsDecimal(char32_t c);
// Letters with case (upper, lower, title), which str.title() looks at.
bool IsCased(char32_t c);
// Canonical combining class; non-zero for combining marks.
int CombiningClass(char32_t c);

// Case mapping of whole strings, as Python's str.upper(), str.lower(), str.title().
std::u32string Upper(std::u32string_view s);
std::u32string Lower(std::u32string_view s);
std::u32string Title(std::u32string_view s);
char32_t UpperChar(char32_t c);

// Python's str.split() (runs of whitespace) and str.strip().
std::u32string_view Strip(std::u32string_view s);

// Normalization forms; text holding undecodable bytes is returned unchanged.
std::u32string Nfc(std::u32string_view s);
std::u32string Nfkd(std::u32string_view s);
std::u32string Nfkc(std::u32string_view s);

}  // namespace tmpl::text
