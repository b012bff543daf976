// The process-wide KSyntaxHighlighting repository and the lookups on it.
#pragma once

#include <string_view>

#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/Theme>

namespace highlight {

// Created on the first call (loading ~360 definition headers and the themes, including our
// swapoff theme from the compiled-in resource), then kept for the process. Main thread only.
KSyntaxHighlighting::Repository& SharedRepository();

// The theme a style name selects: "swapoff", or a built-in theme named in lower case with
// dashes for blanks ("monokai", "github-dark"); any other name selects swapoff.
KSyntaxHighlighting::Theme ThemeForStyle(std::string_view style);

// The definition for a code block: the whole `language` as a definition name (case-insensitive),
// a common alias ("sh", "yml") or a file extension, then its first word the same way; an empty
// `language` is guessed from `code`. Invalid when none fits.
KSyntaxHighlighting::Definition DefinitionFor(std::string_view language, std::string_view code);

}  // namespace highlight
