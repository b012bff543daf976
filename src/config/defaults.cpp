#include "config/path_config.h"

namespace quorvel::config {

PathConfig DefaultPathConfig() {
  PathConfig c;
  c.Template = "base.html";
  c.Index = IndexConfig{
      .InputFile = "README.md", .InputString = std::nullopt, .OutputFile = "index.html"};
  c.Path = DirnameConfig{.Strip = "^[0-9]*_(.*)", .IgnoreForNav = "^_"};
  // The point before "md" is deliberately unescaped: it matches any character.
  c.Filename = FilenameConfig{.Strip = "(.*).md$", .Ignore = "^_", .OutputExtension = "html"};
  c.Imaging.emplace();
  c.Imaging->Width = 1920;
  c.Imaging->Height = 1920;
  c.Imaging->Process = "fit";
  c.Imaging->Quality = 75;
  return c;
}

}  // namespace quorvel::config
