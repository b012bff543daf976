// Where a piece of a template comes from, and the one-line error text built from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tmpl/result.h"

namespace tmpl {

// Senders of the engine's own errors.
inline constexpr std::string_view kSenderLexer = "lexer";
inline constexpr std::string_view kSenderParser = "parser";
inline constexpr std::string_view kSenderExecution = "execution";
inline constexpr std::string_view kSenderLoader = "loader";

// A position in a template. `file` points at the name held by the template, which
// outlives every node that refers to it.
struct Loc {
  const std::string* file = nullptr;
  std::uint32_t line = 0;  // 1-based; 0 when unknown
  std::uint32_t col = 0;   // 1-based, in characters
  std::string near;        // the token at the fault
};

// "[Error (where: sender) in file | Line 3 Col 7 near 'x'] message", on one line; the
// error's file, line and column are the location's.
Error LocatedError(std::string_view sender, const Loc& loc, std::string_view message);

// An error already carries its location once its text has the form above; errors
// from nested templates and macros pass through unchanged, so the innermost fault wins.
// A final error (one that ends the run with its own words) passes through unchanged too.
bool IsLocated(const Error& e);

// Attaches `loc` unless the error is located already. An empty sender becomes `fallback`.
Error Locate(Error e, const Loc& loc, std::string_view fallback_sender);

}  // namespace tmpl
