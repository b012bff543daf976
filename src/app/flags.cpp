/*
 * Parses the command line against one fixed table of flag definitions and builds the usage text
 * from that same table. Each definition points, through a member pointer, at the Flags field it
 * sets, so ParseFlags fills fields of three types by name lookup alone. An error or -h/-help does
 * not end the process: ParseFlags returns a ParseResult with an exit status and a message, and the
 * message after an error is followed by the full usage text.
 */
#include "app/flags.h"

#include <array>
#include <charconv>

#include <fmt/format.h>

namespace quorvel::app {
namespace {

// Chooses both how a value is parsed and which of the three member pointers of a definition
// ParseFlags uses.
enum class Kind { kText, kBool, kInt };

struct FlagDef {
  std::string_view name;
  Kind kind;
  std::string_view default_value;  // as shown in the usage text; empty/"false": not shown
  std::string_view help;
  // Exactly one of these three pointers is set in each row, the one matching `kind`; ParseFlags
  // dereferences only that one.
  std::string Flags::*text = nullptr;
  bool Flags::*boolean = nullptr;
  int Flags::*integer = nullptr;
};

// In alphabetical order, as the usage text lists them.
const std::array<FlagDef, 11> kFlags = {{
    {"bind", Kind::kText, "127.0.0.1", "address the -serve web server listens on", &Flags::bind,
     nullptr},
    {"check", Kind::kBool, "false",
     "after the build, check that internal links and #fragments of the written pages resolve",
     nullptr, &Flags::check},
    {"create", Kind::kBool, "false", "create output directory if not existing", nullptr,
     &Flags::create},
    {"in", Kind::kText, "./", "input directory", &Flags::in, nullptr},
    {"init", Kind::kText, "", "write a starter site into this new or empty directory", &Flags::init,
     nullptr},
    {"logLevel", Kind::kText, "", "log level: debug, info, notice, warning, error",
     &Flags::log_level, nullptr},
    {"out", Kind::kText, "html", "output directory", &Flags::out, nullptr},
    {"port", Kind::kInt, "8080", "port of the -serve web server (0: any free port)", nullptr,
     nullptr, &Flags::port},
    {"progress", Kind::kBool, "false", "show progress bars for jobs", nullptr, &Flags::progress},
    {"serve", Kind::kBool, "false",
     "serve the output directory over HTTP, rebuild on changes and reload open pages", nullptr,
     &Flags::serve},
    {"version", Kind::kBool, "false", "print version of this executable", nullptr, &Flags::version},
}};

// A linear, case-sensitive search by the name without dashes: "loglevel" finds nothing and falls
// through to the help check and then the undefined-flag error.
const FlagDef* FindFlag(std::string_view name) {
  for (const auto& def : kFlags) {
    if (def.name == name) return &def;
  }
  return nullptr;
}

// The spellings of true and false that a boolean flag accepts.
std::optional<bool> ParseBool(std::string_view value) {
  // Any other spelling, such as "yes" or "on", gives nullopt, which ParseFlags reports as a parse
  // error.
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (value == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (value == f) return false;
  }
  return std::nullopt;
}

// A double-quoted form of `text` with backslash escapes for quotes, backslashes and
// control characters, so that odd values stay readable in the message.
std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  // Reading bytes as unsigned char keeps bytes from 0x80 upward out of the control test, so they
  // are copied raw; byte 0x01 becomes \x01 and DEL becomes \x7f.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\a':
        quoted += "\\a";
        break;
      case '\b':
        quoted += "\\b";
        break;
      case '\f':
        quoted += "\\f";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\v':
        quoted += "\\v";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          quoted += fmt::format("\\x{:02x}", c);
        } else {
          quoted += static_cast<char>(c);
        }
    }
  }
  return quoted + "\"";
}

// The flags set before the error stay in the result; the status is 2 and the message is the error
// line followed by the usage text.
ParseResult Fail(ParseResult result, std::string_view program, std::string error) {
  result.exit_status = 2;
  result.message = std::move(error) + "\n" + UsageText(program);
  return result;
}

}  // namespace

std::string UsageText(std::string_view program) {
  std::string text = fmt::format("Usage of {}:\n", program);
  for (const auto& def : kFlags) {
    // Booleans get no type word, so their line reads "-check" while text flags read "-bind
    // string".
    std::string_view type = def.kind == Kind::kText  ? " string"
                            : def.kind == Kind::kInt ? " int"
                                                     : "";
    text += fmt::format("  -{}{}\n    \t{}", def.name, type, def.help);
    // Empty and "false" defaults are left out; an int default prints bare, a text one quoted, as
    // in "(default 8080)" and "(default \"html\")".
    if (!def.default_value.empty() && def.default_value != "false") {
      text += fmt::format(" (default {})", def.kind == Kind::kInt ? std::string(def.default_value)
                                                                  : Quote(def.default_value));
    }
    text += "\n";
  }
  return text;
}

ParseResult ParseFlags(std::string_view program, std::span<const std::string_view> args) {
  ParseResult result;
  size_t i = 0;
  while (i < args.size()) {
    std::string_view arg = args[i];
    // A lone "-" is shorter than two characters, so it ends the flags like any positional
    // argument.
    if (arg.size() < 2 || arg[0] != '-') break;  // first argument that is not a flag
    size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) break;  // "--" ends the flags
    std::string_view name = arg.substr(dashes);
    // Three dashes, as in "---x", or a leading '=', as in "-=x", is refused before any lookup.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return Fail(std::move(result), program, fmt::format("bad flag syntax: {}", arg));
    }
    ++i;

    std::optional<std::string_view> value;
    // Only the first '=' splits, so "-bind=a=b" sets bind to "a=b".
    if (size_t eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }

    const FlagDef* def = FindFlag(name);
    if (def == nullptr) {
      // Help is checked only after the table lookup fails, so "-help=x" also prints the usage,
      // with status 0.
      if (name == "help" || name == "h") {
        result.exit_status = 0;
        result.message = UsageText(program);
        return result;
      }
      return Fail(std::move(result), program,
                  fmt::format("flag provided but not defined: -{}", name));
    }

    // A boolean never takes the next argument: "-check false" sets check, then parsing stops at
    // "false" as the first argument that is not a flag.
    if (def->kind == Kind::kBool) {
      bool on = true;
      if (value) {
        std::optional<bool> parsed = ParseBool(*value);
        if (!parsed) {
          return Fail(
              std::move(result), program,
              fmt::format("invalid boolean value {} for -{}: parse error", Quote(*value), name));
        }
        on = *parsed;
      }
      result.flags.*(def->boolean) = on;
      continue;
    }

    // A text or int flag takes the next argument even when it starts with a dash, so "-out -x"
    // sets out to "-x".
    if (!value && i < args.size()) value = args[i++];
    if (!value) {
      return Fail(std::move(result), program, fmt::format("flag needs an argument: -{}", name));
    }
    if (def->kind == Kind::kInt) {
      int number = 0;
      // from_chars takes a '-' sign but no '+': "-1" parses and is then refused as out of range,
      // "80x" fails the end check as a parse error, and a number beyond int gives
      // result_out_of_range.
      auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
      bool parsed = !value->empty() && error == std::errc() && end == value->data() + value->size();
      // The accepted range is that of a port number, with 0 allowed as the help text describes.
      if (!parsed || number < 0 || number > 65535) {
        return Fail(
            std::move(result), program,
            fmt::format("invalid value {} for flag -{}: {}", Quote(*value), name,
                        parsed || error == std::errc::result_out_of_range ? "value out of range"
                                                                          : "parse error"));
      }
      result.flags.*(def->integer) = number;
      continue;
    }
    // Only text flags reach this line, so def->text is the pointer that is set.
    result.flags.*(def->text) = std::string(*value);
  }
  return result;
}

}  // namespace quorvel::app
