/*
 * Percent-encodes text and rebuilds URLs in a normal form for the URL filters. Quote and Unquote
 * work on bytes; SmartUrlQuote splits a URL into scheme, host, path, query and fragment, checks
 * the host with ValidNetloc, converts it with IdnaEncode (Punycode for non-ASCII labels),
 * re-encodes each part and joins them again. When the host is refused or cannot be converted, the
 * whole URL is instead unquoted and quoted again as one string, leaving the delimiters of kUrlSafe
 * alone.
 */
#include "tmpl/filters/url_quote.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <cctype>
#include <utility>
#include <vector>

#include "tmpl/filters/unicode.h"

namespace tmpl::text {
namespace {

// Lets UnquoteQuote decode and re-encode a path or fragment without changing its structure:
// "a%2Fb" decodes to "a/b" and the '/' stays.
constexpr std::string_view kUrlSafe = "!$&'()*+,;=:/?#[]@~";  // RFC 3986 delimiters and '~'

bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decoding first means text already encoded is not encoded twice: "%20" and " " both come out as
// "%20".
std::string UnquoteQuote(std::string_view segment) {
  return Quote(Unquote(segment), kUrlSafe);
}

// Punycode (RFC 3492) of one label's code points.
std::string Punycode(std::u32string_view input) {
  // Parameters fixed by the Punycode standard; adapt rescales the bias after each encoded code
  // point.
  constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
  auto digit = [](std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
  auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
      delta /= kBase - kTMin;
      k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
  };
  std::string out;
  for (char32_t c : input) {
    if (c < 0x80) out += static_cast<char>(c);
  }
  // basic counts the ASCII code points, written first and followed by '-' when there are any;
  // handled counts the code points encoded so far.
  std::uint32_t basic = static_cast<std::uint32_t>(out.size()), handled = basic;
  if (basic > 0) out += '-';
  std::uint32_t n = 0x80, delta = 0, bias = 72;
  while (handled < input.size()) {
    // Each round takes the smallest code point not yet handled, m, and advances delta by the
    // positions skipped to reach it.
    std::uint32_t m = 0xFFFFFFFF;
    for (char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : input) {
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint32_t q = delta;
      // Writes delta as a variable-length base-36 number whose thresholds t follow the current
      // bias; a digit below t ends the number.
      for (std::uint32_t k = kBase;; k += kBase) {
        std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        if (q < t) break;
        out += digit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += digit(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Splits "a=1&b" into decoded pairs, keeping blank values ("b" -> ("b", "")).
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // '+' stands for a space in a query, so it becomes a space before percent-decoding; a literal
  // "%2B" therefore still decodes to '+'.
  auto decode = [](std::string_view s) {
    std::string plus(s);
    for (char& c : plus) {
      if (c == '+') c = ' ';
    }
    return Unquote(plus);
  };
  // The <= lets an empty last item after a trailing '&' be seen; empty items are skipped, so
  // "a=1&&b" gives two pairs.
  for (size_t start = 0; start <= query.size();) {
    size_t amp = query.find('&', start);
    std::string_view item =
        query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    if (!item.empty()) {
      size_t eq = item.find('=');
      if (eq == std::string_view::npos) {
        pairs.emplace_back(decode(item), "");
      } else {
        pairs.emplace_back(decode(item.substr(0, eq)), decode(item.substr(eq + 1)));
      }
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return pairs;
}

// A host in brackets must be an IPv6 address ("[::1]") or "v<hex>.<text>", and nothing
// but a port may follow it.
bool ValidBracketedHost(const std::string& host) {
  // IPvFuture form: 'v', at least one hex digit, '.', then at least one more character.
  if (!host.empty() && host[0] == 'v') {
    size_t dot = host.find('.');
    if (dot == std::string::npos || dot < 2 || dot + 1 >= host.size()) return false;
    for (size_t i = 1; i < dot; ++i) {
      if (!std::isxdigit(static_cast<unsigned char>(host[i]))) return false;
    }
    return host.find('\n', dot) == std::string::npos;
  }
  std::string address = host;
  // A zone index after '%' must be non-empty and hold no further '%'; only the address before it
  // goes to inet_pton.
  if (size_t percent = host.find('%'); percent != std::string::npos) {
    std::string scope = host.substr(percent + 1);
    if (scope.empty() || scope.find('%') != std::string::npos) return false;
    address = host.substr(0, percent);
  }
  unsigned char buf[16];
  // inet_pton returns 1 only for a complete, well-formed IPv6 address; the bytes left in buf are
  // not used.
  return inet_pton(AF_INET6, address.c_str(), buf) == 1;
}

bool ValidNetloc(const std::string& netloc) {
  bool open = netloc.find('[') != std::string::npos, close = netloc.find(']') != std::string::npos;
  // A '[' without a ']', or the reverse, makes the netloc unusable.
  if (open != close) return false;
  if (open) {
    std::string host_and_port =
        netloc.substr(netloc.rfind('@') == std::string::npos ? 0 : netloc.rfind('@') + 1);
    size_t bracket = host_and_port.find('[');
    std::string host;
    if (bracket != std::string::npos) {
      if (bracket > 0) return false;  // nothing may stand before the bracket
      size_t end = host_and_port.find(']');
      host = host_and_port.substr(1, end == std::string::npos ? std::string::npos : end - 1);
      std::string port = end == std::string::npos ? "" : host_and_port.substr(end + 1);
      // After the closing bracket only a port, starting with ':', may follow.
      if (!port.empty() && port[0] != ':') return false;
    } else {
      host = host_and_port.substr(0, host_and_port.find(':'));
    }
    if (!ValidBracketedHost(host)) return false;
  }
  if (IsAscii(netloc)) return true;
  // Characters whose compatibility form is a URL delimiter would move the host.
  std::string bare;
  for (char c : netloc) {
    // Delimiters already present are removed so that the check below finds only ones produced by
    // normalization.
    if (c != '@' && c != ':' && c != '#' && c != '?') bare += c;
  }
  std::u32string decoded = Decode(bare);
  std::u32string normalized = Nfkc(decoded);
  // If NFKC changes nothing, no new delimiter can appear; otherwise a character such as the
  // fullwidth solidus, which NFKC maps to '/', makes the netloc refused.
  if (normalized == decoded) return true;
  return normalized.find_first_of(U"/?#@:") == std::u32string::npos;
}

}  // namespace

std::string Quote(std::string_view s, std::string_view safe, bool plus) {
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Non-ASCII bytes are always encoded, even when listed in safe. Example: Quote("a b/é", "/")
    // gives "a%20b/%C3%A9", or "a+b/%C3%A9" with plus.
    if (IsUnreserved(c) || (c < 0x80 && safe.find(ch) != std::string_view::npos)) {
      out += ch;
    } else if (plus && c == ' ') {
      out += '+';
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string Unquote(std::string_view s) {
  // Text without '%' cannot change, so it is returned without the UTF-8 pass below.
  if (s.find('%') == std::string_view::npos) return std::string(s);
  std::string bytes;
  for (size_t i = 0; i < s.size(); ++i) {
    // A '%' not followed by two hex digits is kept as it is: "%zz" stays "%zz".
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      bytes += s[i];
    }
  }
  // Decoded bytes that are not UTF-8 become U+FFFD.
  std::string out;
  for (char32_t c : Decode(bytes)) {
    // Byte escapes from Decode are replaced instead of written back, so the result is valid UTF-8
    // even when the decoded bytes were not.
    if (c >= 0xDC80 && c <= 0xDCFF) c = 0xFFFD;
    AppendUtf8(out, c);
  }
  return out;
}

std::optional<std::string> IdnaEncode(std::string_view host) {
  // An empty host converts to an empty one, which SmartUrlQuote takes as having no host.
  if (host.empty()) return std::string();
  std::u32string text = Decode(host);
  // Labels end at '.' and at the ideographic full stops.
  std::vector<std::u32string> labels(1);
  for (char32_t c : text) {
    if (c == '.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61) {
      labels.emplace_back();
    } else {
      labels.back() += c;
    }
  }
  // An ASCII host is returned unchanged after a length check: each label but the last must be 1 to
  // 63 characters, and the last may be empty (a trailing dot) but not longer than 63.
  if (IsAscii(host)) {
    for (size_t i = 0; i + 1 < labels.size(); ++i) {
      if (labels[i].empty() || labels[i].size() >= 64) return std::nullopt;
    }
    if (labels.back().size() >= 64) return std::nullopt;
    return std::string(host);
  }
  // A trailing dot is set aside so it does not form an empty label, and is put back at the end.
  bool trailing_dot = labels.size() > 1 && labels.back().empty();
  if (trailing_dot) labels.pop_back();
  std::string out;
  for (const std::u32string& label : labels) {
    if (!out.empty()) out += '.';
    std::string ascii;
    std::string utf8 = Encode(label);
    if (IsAscii(utf8)) {
      ascii = utf8;
    } else {
      // Name preparation: compatibility forms, case folded.
      std::u32string prepared = Lower(Nfkc(label));
      std::string prepared_utf8 = Encode(prepared);
      if (IsAscii(prepared_utf8)) {
        ascii = prepared_utf8;
      } else {
        // A label that still needs Punycode may not already carry the "xn--" prefix.
        if (prepared_utf8.rfind("xn--", 0) == 0) return std::nullopt;
        ascii = "xn--" + Punycode(prepared);
      }
    }
    // An empty label or one of 64 or more characters makes the whole host fail.
    if (ascii.empty() || ascii.size() >= 64) return std::nullopt;
    out += ascii;
  }
  if (trailing_dot) out += '.';
  return out;
}

std::string SmartUrlQuote(std::string_view url) {
  // Split into scheme, host, path, query and fragment.
  std::string rest;
  for (char c : url) {
    // Tabs and line breaks are removed anywhere in the URL before it is split.
    if (c != '\t' && c != '\r' && c != '\n') rest += c;
  }
  std::string scheme, netloc, query, fragment;
  size_t colon = rest.find(':');
  if (colon != std::string::npos && colon > 0 &&
      std::isalpha(static_cast<unsigned char>(rest[0]))) {
    // The scheme must be a letter followed by letters, digits, '+', '-' or '.'; otherwise the
    // colon belongs to the path, as in "a b:c".
    bool valid = true;
    for (size_t i = 0; i < colon; ++i) {
      char c = rest[i];
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
        valid = false;
    }
    if (valid) {
      for (size_t i = 0; i < colon; ++i)
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(rest[i])));
      rest = rest.substr(colon + 1);
    }
  }
  if (rest.rfind("//", 0) == 0) {
    size_t end = rest.find_first_of("/?#", 2);
    netloc = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    rest = end == std::string::npos ? "" : rest.substr(end);
    // A refused netloc sends the whole original URL, not the split parts, through UnquoteQuote.
    if (!ValidNetloc(netloc)) return UnquoteQuote(url);
  }
  if (size_t hash = rest.find('#'); hash != std::string::npos) {
    fragment = rest.substr(hash + 1);
    rest.resize(hash);
  }
  if (size_t question = rest.find('?'); question != std::string::npos) {
    query = rest.substr(question + 1);
    rest.resize(question);
  }
  std::optional<std::string> host = IdnaEncode(netloc);
  if (!host) return UnquoteQuote(url);
  if (!query.empty()) {
    std::string encoded;
    for (const auto& [key, value] : ParseQuery(query)) {
      if (!encoded.empty()) encoded += '&';
      // Each pair is written as "key=value" with '+' for spaces and all reserved characters
      // encoded, so "q=a b&x" becomes "q=a+b&x=".
      encoded += Quote(Unquote(key), "", true) + "=" + Quote(Unquote(value), "", true);
    }
    query = std::move(encoded);
  }
  std::string path = UnquoteQuote(rest);
  fragment = UnquoteQuote(fragment);
  // Reassemble.
  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  // Only these schemes, or none, get an empty "//" authority when no host is present. Example:
  // "mailto:a@b" gets no "//" and comes out as "mailto:a@b", since '@' is in kUrlSafe.
  bool uses_netloc = scheme.empty() || scheme == "http" || scheme == "https" || scheme == "ftp";
  if (!host->empty() || (!scheme.empty() && uses_netloc && path.rfind("//", 0) != 0)) {
    // A path after a host must start with '/', or it would run into the host name.
    if (!path.empty() && path[0] != '/') path = "/" + path;
    out += "//" + *host;
  }
  out += path;
  if (!query.empty()) out += "?" + query;
  if (!fragment.empty()) out += "#" + fragment;
  return out;
}

}  // namespace tmpl::text
