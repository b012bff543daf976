#include "app/startup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/build_info.h"
#include "app/flags.h"
#include "app/init_site.h"
#include "app/run.h"
#include "app/serve_builds.h"
#include "app/serve_site.h"
#include "config/global_config.h"
#include "config/yaml_decode.h"
#include "helper/file_io.h"
#include "helper/path_clean.h"
#include "logger/logger.h"
#include "output/sitemap.h"
#include "plugin/plugin.h"
#include "progress/progress.h"
#include "render/create_directory.h"
#include "serve/report_writer.h"

namespace quorvel::app {
namespace {

void WriteTo(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Tells a missing output directory (ENOENT) from a query that fails otherwise, such as a
// parent that is a file (ENOTDIR) or a parent without search permission.
void CheckOutputDir(const std::string& out_dir) {
  struct stat info {};
  if (stat(out_dir.c_str(), &info) != 0) {
    int error = errno;
    if (error == ENOENT) {
      logger::Eexit(helper::Fail(helper::SysError("stat", out_dir, error)),
                    "output directory '%s' does not exist, try -create parameter or create "
                    "manually",
                    out_dir);
    }
    logger::P("something went wrong, could not get file handle for output dir %s", out_dir);
  }
  if (!S_ISDIR(info.st_mode)) logger::Exit("output directory '%s' is not a directory", out_dir);
}

}  // namespace

config::GlobalConfig ReadSiteConfig(const std::string& in_dir, const std::string& out_dir) {
  logger::D("reading global config...");
  const std::string config_file = in_dir + "/config.yml";
  std::vector<config::NearMissKey> near_misses;
  config::GlobalConfig site_config;
  logger::Eexit(site_config.ReadFromFile(config_file, &near_misses), "could not read file '%s'",
                config_file);
  for (const auto& key : near_misses) logger::W("%s", key.Message(config_file));
  // The command line decides the directories, whatever config.yml says.
  site_config.Directories.Input = in_dir;
  site_config.Directories.Output = out_dir;
  if (const auto& base_url = site_config.Sitemap.BaseURL; !base_url.empty()) {
    if (auto ok = output::CheckBaseURL(base_url); !ok) {
      logger::Exit("Sitemap.BaseURL '%s' in '%s' is not usable: %s", base_url, config_file,
                   ok.error().message);
    }
  }
  return site_config;
}

int Main(int argc, char** argv) {
  // Every log line carries the overall counters, from the first one on.
  progress::updateLoggerPrefix();
  plugin::SetFailureHandler([](const std::string& message) { logger::Exit("%s", message); });
  // A build run by -serve sends its log, its end and its findings to the server.
  serve::ReportToServer();
  std::string program = argc > 0 ? argv[0] : "quorvel";
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParseResult parsed = ParseFlags(program, args);
  if (parsed.exit_status) {
    WriteTo(stderr, parsed.message);
    return *parsed.exit_status;
  }
  const Flags& flags = parsed.flags;

  if (flags.version) {
    WriteTo(stdout, VersionText(Version, GitHash, BuildTime));
    return 0;
  }

  std::string level = "notice";
  if (flags.progress) {
    // With -serve the builds run in processes of their own, which draw the bars.
    if (!flags.serve) progress::Start();
    level = "warning";
  }
  if (!flags.log_level.empty()) level = flags.log_level;
  logger::SetLogLevel(level);

  // -init needs no project: -in and -out do not apply.
  if (!flags.init.empty()) {
    InitSite(helper::CleanPath(flags.init));
    return 0;
  }

  if (flags.in.empty()) logger::Exit("input directory not specified");
  std::string in_dir = helper::CleanPath(flags.in);
  logger::I("input directory: %s", in_dir);

  if (flags.out.empty()) logger::Exit("output directory not specified");
  std::string out_dir = helper::CleanPath(flags.out);
  logger::I("output directory: %s", out_dir);

  if (flags.create) {
    // A failed creation is reported with the system's error text alone.
    if (auto made = render::CreateDirectory(out_dir, out_dir, /*at_start_up=*/true); !made) {
      logger::Abort(made.error().message);
    }
  }
  CheckOutputDir(out_dir);

  config::GlobalConfig site_config = ReadSiteConfig(in_dir, out_dir);
  if (flags.serve) {
    return ServeSite(flags, in_dir, out_dir, site_config.Assets);
  }

  // A build process of -serve stays for the changes that follow.
  if (serve::KeptByServer()) return ServeBuilds(site_config, flags.check);
  Run(site_config, flags.check);
  logger::N("done");
  return 0;
}

}  // namespace quorvel::app
