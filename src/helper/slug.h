// The slug of a name: the output directory name of a content directory.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::helper {

// Lower-case letters and digits of the compatibility-decomposed (NFKD) name, with a single
// "-" for every run of other characters between them: "Über_uns" gives "uber-uns",
// "Plus++ & Co." gives "plus-co", "日本" stays "日本". Marks and modifier symbols are
// dropped without separating. Bytes that are not valid UTF-8 count as separators, so any
// directory name gives a valid UTF-8 slug. A name of separators only gives "".
std::string Slug(std::string_view name);

}  // namespace quorvel::helper
