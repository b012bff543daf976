/*
 * Builds a slug: each valid UTF-8 code point is compatibility-decomposed, and SlugWriter keeps
 * letters and numbers lowercased and drops marks and modifier symbols. Everything else, invalid
 * bytes included, becomes a single hyphen between kept runs, so "Hello, World!" gives
 * "hello-world".
 */
#include "helper/slug.h"

#include <utf8proc.h>

#include <array>
#include <vector>

namespace quorvel::helper {

namespace {

enum class CharClass { kKeep, kDrop, kSeparator };

// Marks are dropped because decomposition splits accented letters: "é" becomes "e" plus a
// combining mark, which leaves "e".
CharClass Classify(utf8proc_int32_t cp) {
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return CharClass::kKeep;
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_SK:
      return CharClass::kDrop;
    default:
      return CharClass::kSeparator;
  }
}

class SlugWriter {
 public:
  void Add(utf8proc_int32_t cp) {
    switch (Classify(cp)) {
      case CharClass::kKeep: {
        utf8proc_uint8_t buf[4];
        auto n = utf8proc_encode_char(utf8proc_tolower(cp), buf);
        out_.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
        after_alnum_ = true;
        break;
      }
      case CharClass::kDrop:
        break;
      case CharClass::kSeparator:
        Separator();
        break;
    }
  }

  // A hyphen is written only after a kept character, so a run of separators gives one hyphen and a
  // leading run gives none.
  void Separator() {
    if (after_alnum_) out_ += '-';
    after_alnum_ = false;
  }

  std::string Finish() {
    // At most one hyphen can trail, left by a final separator.
    if (!out_.empty() && out_.back() == '-') out_.pop_back();
    return std::move(out_);
  }

 private:
  std::string out_;
  bool after_alnum_ = false;
};

}  // namespace

std::string Slug(std::string_view name) {
  SlugWriter writer;
  // Decomposing one code point at a time is NFKD up to the canonical ordering of combining
  // marks, and marks are dropped anyway.
  std::array<utf8proc_int32_t, 32> small;
  std::vector<utf8proc_int32_t> large;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
  size_t left = name.size();
  while (left > 0) {
    utf8proc_int32_t cp;
    auto len = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(left), &cp);
    if (len <= 0) {
      // An invalid byte: a separator, then resynchronise on the next byte.
      writer.Separator();
      ++p;
      --left;
      continue;
    }
    p += len;
    left -= static_cast<size_t>(len);

    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT);
    utf8proc_int32_t* dst = small.data();
    // When the buffer is too small, the call returns the length it needs, so the second call with
    // a buffer of that size fits.
    auto n = utf8proc_decompose_char(cp, dst, small.size(), options, nullptr);
    if (n > static_cast<utf8proc_ssize_t>(small.size())) {
      large.resize(static_cast<size_t>(n));
      dst = large.data();
      n = utf8proc_decompose_char(cp, dst, n, options, nullptr);
    }
    // A negative result is an error for this code point, which then counts as a separator.
    if (n < 0) {
      writer.Separator();
      continue;
    }
    for (utf8proc_ssize_t i = 0; i < n; ++i) writer.Add(dst[i]);
  }
  return writer.Finish();
}

}  // namespace quorvel::helper
