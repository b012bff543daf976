// Python's view of template values, which Django's filters are written against: int() and
// float() conversions, str() and repr() text. null stands for None; our text form of it is
// empty, as the engine prints it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tmpl/value.h"

namespace tmpl::py {

// How a conversion failed, as Python would report it: a ValueError (text that is not a
// number) or a TypeError (a value of the wrong kind). Filters catch one or both.
enum class Fail { kNone, kValue, kType };

// int(v): integers, booleans, doubles (truncated), decimal text with optional sign,
// surrounding whitespace and '_' between digits. Text beyond 64 bits is a ValueError.
Fail ToInt(const Value& v, std::int64_t* out);
// float(v): numbers, booleans and Python float text ("1e3", " -2.5 ", "inf", "nan").
Fail ToFloat(const Value& v, double* out);
bool ParseInt(std::string_view text, std::int64_t* out);
bool ParseFloat(std::string_view text, double* out);

// str(v): the engine's text form.
std::string Str(const Value& v);
// repr(v): strings quoted and escaped, doubles as Python writes floats (integral ones
// without fraction, like the engine), lists and maps in literal notation.
std::string Repr(const Value& v);
std::string StrRepr(std::string_view s);
// A code point as Python's repr() escapes it: \xhh, \uhhhh or \Uhhhhhhhh.
void AppendEscapedCodePoint(std::string& out, char32_t c);
std::string FloatRepr(double d);

// The elements of a value as Python iterates it: list elements, characters of text, keys
// of a map; null (a missing value) as empty text. nullopt for values that cannot be
// iterated.
std::optional<List> Items(const Value& v);

// Python truth of a value.
inline bool Truthy(const Value& v) {
  return v.Truthy();
}

}  // namespace tmpl::py
