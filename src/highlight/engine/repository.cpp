#include "highlight/engine/repository.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include <QLoggingCategory>
#include <QString>
#include <QVector>

#include "highlight/engine/guess.h"

// Q_INIT_RESOURCE declares a global function, so it cannot be called inside a namespace. A
// static library needs it: nothing else pulls the resource's object file into the link.
static void InitThemeResources() {
  Q_INIT_RESOURCE(qv_highlight_themes);
}

namespace highlight {
namespace {

namespace ksh = KSyntaxHighlighting;

constexpr std::string_view kFallbackStyle = "swapoff";

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Lower-case names of the themes and definitions, built once with the repository.
struct Index {
  std::map<std::string, ksh::Theme, std::less<>> themes;
  std::map<std::string, ksh::Definition, std::less<>> definitions;
};

Index& SharedIndex() {
  static Index* index = [] {
    auto* built = new Index;
    ksh::Repository& repository = SharedRepository();
    for (const ksh::Theme& theme : repository.themes()) {
      std::string key = Lower(theme.name().toStdString());
      std::replace(key.begin(), key.end(), ' ', '-');
      built->themes.emplace(std::move(key), theme);
    }
    for (const ksh::Definition& definition : repository.definitions()) {
      built->definitions.emplace(Lower(definition.name().toStdString()), definition);
    }
    return built;
  }();
  return *index;
}

// Names people write in fences that are neither a definition name nor a file extension.
std::string_view Alias(std::string_view name) {
  if (name == "shell" || name == "shellscript" || name == "console" || name == "shell-session" ||
      name == "sh") {
    return "bash";
  }
  if (name == "golang") return "go";
  if (name == "yml") return "yaml";
  return name;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// `language` as a definition name, an alias or a file extension ("jsx", "tsx").
ksh::Definition DefinitionNamed(std::string_view language) {
  const auto& definitions = SharedIndex().definitions;
  std::string name = Lower(language);
  if (auto found = definitions.find(Alias(name)); found != definitions.end()) return found->second;
  ksh::Repository& repository = SharedRepository();
  ksh::Definition by_extension =
      repository.definitionForFileName(QStringLiteral("code.") + ToQString(language));
  if (by_extension.isValid()) return by_extension;
  return repository.definitionForFileName(QStringLiteral("code.") + ToQString(name));
}

}  // namespace

ksh::Repository& SharedRepository() {
  // Never deleted: at exit Qt's own statics may already be gone.
  static ksh::Repository* repository = [] {
    InitThemeResources();
    // The library logs about definitions and themes it finds odd; a render must stay quiet.
    QLoggingCategory::setFilterRules(QStringLiteral("kf.syntaxhighlighting*=false"));
    return new ksh::Repository;
  }();
  return *repository;
}

ksh::Theme ThemeForStyle(std::string_view style) {
  const auto& themes = SharedIndex().themes;
  auto found = themes.find(Lower(style));
  if (found == themes.end()) found = themes.find(kFallbackStyle);
  return found != themes.end() ? found->second : SharedRepository().defaultTheme();
}

ksh::Definition DefinitionFor(std::string_view language, std::string_view code) {
  language = Trim(language);
  if (language.empty()) {
    std::string_view guessed = GuessLanguage(code);
    return guessed.empty() ? ksh::Definition()
                           : SharedRepository().definitionForName(ToQString(guessed));
  }
  ksh::Definition whole = DefinitionNamed(language);
  if (whole.isValid()) return whole;
  // "js filename=a.js", "ts twoslash": the first word is the language.
  size_t blank = language.find_first_of(" \t");
  return blank == std::string_view::npos ? whole : DefinitionNamed(language.substr(0, blank));
}

}  // namespace highlight
