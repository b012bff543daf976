#include "render/process_content.h"

#include <sys/stat.h>

#include "helper/copy.h"
#include "helper/file_io.h"
#include "helper/path_clean.h"
#include "helper/regexp.h"
#include "helper/string.h"
#include "helper/write_if_changed.h"
#include "logger/logger.h"
#include "output/assets.h"
#include "output/compress.h"
#include "output/htaccess.h"
#include "progress/progress.h"
#include "render/create_directory.h"
#include "render/page.h"
#include "render/render_template.h"
#include "tree/output_paths.h"

namespace quorvel::render {
namespace {

helper::Result<bool> Ignored(const tree::TreeNode& node, const std::string& name,
                             const std::string& in_file) {
  const auto& fn = node.Config.Filename;
  if (!fn || !fn->Ignore || fn->Ignore->empty()) return false;
  std::string err;
  const RE2* re = helper::CompileRegexpCached(*fn->Ignore, &err);
  if (!re) {
    return helper::FailWith(helper::Fail(err),
                            "could not compile filename.ignore regexp '%s' for file '%s'",
                            *fn->Ignore, in_file);
  }
  return RE2::PartialMatch(name, *re);
}

// Names from a page header or config.yml become paths, which the system would cut at a NUL
// character: "a.md\0x" would be "a.md".
helper::Status RefuseNul(const std::string& name, const char* what, const std::string& in_file) {
  if (name.find('\0') == std::string::npos) return {};
  return helper::Failf("%s '%s' for '%s' holds a NUL character", what,
                       helper::ReplaceAllText(name, std::string_view("\0", 1), "\\0"), in_file);
}

// No output file is replaced unnoticed. A redirect or the web server configuration shares
// its file with nothing; of two content sources the later one replaces the earlier (two
// pages of one directory whose names map alike), with a warning naming both.
helper::Status Claim(tree::TreeNode& node, const std::string& file, const std::string& who,
                     bool exclusive = false) {
  const auto claimed = node.Claims().ClaimFile(file, who, exclusive);
  if (!claimed) return helper::Exiting(claimed.error());
  if (const auto& earlier = claimed.value()) {
    logger::W("%s replaces '%s', written by %s", who, helper::CleanPath(file), *earlier);
  }
  return {};
}

// The redirect of a directory with This.GoTo; at the root, where the web server
// configuration is written at the end of the run, only the claim of its file.
helper::Status Redirect(const Site& site, tree::TreeNode& node) {
  const bool apache = site.Config.Webserver.Type == "apache";
  const std::string htaccess = tree::NodeOutputFile(node, ".htaccess");
  if (node.root == &node) {
    if (apache) return Claim(node, htaccess, "the web server configuration", true);
    return {};
  }
  const auto& go_to = node.Config.This.GoTo;
  if (!go_to || go_to->empty()) return {};
  std::string target = go_to->starts_with("/") ? node.BackToRootPath() + *go_to : *go_to;
  if (apache) {
    helper::Status claimed =
        Claim(node, htaccess, "the redirect of '" + node.InputPath + "'", /*exclusive=*/true);
    if (!claimed) return claimed;
  }
  const helper::Status written =
      output::htaccessRedirect(site.Config.Webserver, node.OutputPath, helper::CleanPath(target),
                               node.InputPath + "/config.yml");
  if (!written) return helper::Exiting(written.error());
  return {};
}

// Renders the page of source `name` ("" for a configured text), named `in_file` in messages.
helper::Status RenderPageFrom(Site& site, tree::TreeNode& node, const std::string& name,
                              const std::string& in_file) {
  const bool from_string = name.empty();
  if (!from_string) {
    auto ignored = Ignored(node, name, in_file);
    if (!ignored) return ignored.error();
    if (ignored.value()) {
      logger::I("ignoring file '%s', because of filename.ignore", in_file);
      return {};
    }
  }
  std::string text;
  if (!from_string) {
    logger::D("reading file: %s", in_file);
    auto read = helper::ReadFile(in_file);
    if (!read) return helper::FailWith(read.error(), "could not read '%s'", in_file);
    text = std::move(read).value();
    logger::I("processing input file '%s'", in_file);
  } else if (node.Config.Index && node.Config.Index->InputString) {
    logger::D("using input string instead of file");
    text = *node.Config.Index->InputString;
  }

  auto processed = processMarkdownWithHeader(site, node, text, in_file);
  if (!processed) return processed.error();
  const Page page = std::move(processed).value();
  auto named = OutputFilename(name, page.Config, in_file);
  if (!named) return named.error();
  const std::string& output_filename = named.value();
  if (auto refused = RefuseNul(output_filename, "output file name", in_file); !refused) {
    return refused;
  }
  const std::string out_file = tree::NodeOutputFile(node, output_filename);
  // Names from a page header or config.yml (OutputFile, OutputExtension) must not lead
  // out of the output directory.
  const std::string& output_dir = site.Config.Directories.Output;
  if (!tree::InsideOutput(output_dir, out_file)) {
    return helper::Failf("output file name '%s' for '%s' leads outside the output directory '%s'",
                         output_filename, in_file, output_dir);
  }
  // A name with a directory in it must not be written through a link on the way.
  if (output_filename.find('/') != std::string::npos) {
    if (auto cleared = tree::ClearWayTo(output_dir, out_file); !cleared) {
      return helper::FailWith(cleared.error(), "could not write to output file '%s'", out_file);
    }
  }
  const std::string who =
      from_string ? "the page of '" + node.InputPath + "'" : "'" + in_file + "'";
  if (auto claimed = Claim(node, out_file, who); !claimed) return claimed;
  const std::string tpl = page.Config.Template.value_or("");
  if (auto refused = RefuseNul(tpl, "template name", in_file); !refused) return refused;
  logger::D("using '%s' as output file", out_file);
  logger::D("rendering template '%s' for '%s'", tpl, out_file);

  auto html = renderTemplate(site, tpl, node, *page.Context);
  if (!html) {
    return helper::FailWith(html.error(), "could not execute template '%s' for input file '%s': %s",
                            tpl, in_file, html.error().message);
  }
  auto fixed_html = output::fixAssetsPath(site.Config.Assets, node, std::move(html).value());
  if (!fixed_html) return helper::Exiting(fixed_html.error());
  std::string fixed = std::move(fixed_html).value();
  logger::N("writing to output file: %s", out_file);
  if (auto written = helper::WriteFileIfChanged(out_file, fixed, 0644); !written) {
    return helper::FailWith(written.error(), "could not write to output file '%s'", out_file);
  }
  output::handleCompression(site.Config.Compress, out_file, std::move(fixed));
  for (const auto& observer : site.page_observers) {
    observer(WrittenPage{node, in_file, out_file, page.Config});
  }
  return {};
}

}  // namespace

// A page's errors name its source when they name no other place.
helper::Status RenderPage(Site& site, tree::TreeNode& node, const std::string& name) {
  const std::string in_file = name.empty() ? "InputString" : node.InputPath + "/" + name;
  helper::Status rendered = RenderPageFrom(site, node, name, in_file);
  if (!rendered && !name.empty()) return base::InFile(rendered.error(), in_file);
  return rendered;
}

namespace {

helper::Status CopyOtherFiles(const Site& site, tree::TreeNode& node) {
  if (site.Config.OtherFiles.Action != "copy") return {};
  for (const auto& name : node.OtherFiles) {
    const std::string src = node.InputPath + "/" + name;
    const std::string dst = tree::NodeOutputFile(node, name);
    // A copy onto its own source (the output directory is the content) writes nothing.
    if (helper::CleanPath(src) != helper::CleanPath(dst)) {
      if (auto claimed = Claim(node, dst, "'" + src + "'"); !claimed) return claimed;
    }
    logger::N("copying file from '%s' to '%s'", src, dst);
    // ".well-known" is the one directory among the other files: copied with all it holds.
    struct stat st;
    const bool dir = ::lstat(src.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (auto copied = dir ? helper::CopyTree(src, dst) : helper::CopyEntry(src, dst); !copied) {
      // The documented message names the error twice: once in the text, once appended.
      return base::InFile(
          helper::FailWith(copied.error(), "could not copy file from '%s' to '%s': %s", src, dst,
                           copied.error().message),
          src);
    }
    if (!dir) {
      output::handleCompression(site.Config.Compress, dst, std::nullopt);
      continue;
    }
    const helper::Status queued = output::ForEachFileBelow(dst, [&](const std::string& file) {
      output::handleCompression(site.Config.Compress, file, std::nullopt);
    });
    if (!queued) return helper::Exiting(queued.error());
  }
  return {};
}

}  // namespace

helper::Result<std::string> OutputFilename(const std::string& name, const config::PathConfig& cfg,
                                           const std::string& in_file) {
  if (cfg.Index && cfg.Index->InputFile && *cfg.Index->InputFile == name && cfg.Index->OutputFile &&
      !cfg.Index->OutputFile->empty()) {
    return *cfg.Index->OutputFile;
  }
  std::string out = name;
  if (cfg.Filename && cfg.Filename->Strip && !cfg.Filename->Strip->empty()) {
    std::string err;
    const RE2* re = helper::CompileRegexpCached(*cfg.Filename->Strip, &err);
    if (!re) {
      return helper::FailWith(helper::Fail(err),
                              "could not compile filename.strip regexp '%s' for file '%s'",
                              *cfg.Filename->Strip, in_file);
    }
    out = helper::ReplaceAll(*re, out, "$1");
  }
  if (cfg.Filename && cfg.Filename->OutputExtension && !cfg.Filename->OutputExtension->empty()) {
    out += "." + *cfg.Filename->OutputExtension;
  }
  return out;
}

helper::Status ProcessContent(Site& site, tree::TreeNode& node) {
  progress::DescribeCurrent("content dir", "processing " + node.InputPath);
  if (auto made = CreateDirectory(node.OutputPath, site.Config.Directories.Output); !made) {
    return made;
  }
  if (auto redirected = Redirect(site, node); !redirected) return redirected;
  // Copies: rendering may append to the node's lists through fnRender.
  for (size_t i = 0; i < node.InputFiles.size(); ++i) {
    if (auto rendered = RenderPage(site, node, std::string(node.InputFiles[i])); !rendered) {
      return rendered;
    }
  }
  if (auto copied = CopyOtherFiles(site, node); !copied) return copied;
  progress::IncrDone("content dir");
  for (size_t i = 0; i < node.Sub.size(); ++i) {
    if (auto processed = ProcessContent(site, *node.Sub[i]); !processed) return processed;
  }
  return {};
}

}  // namespace quorvel::render
