// Writes a small site with the output functions, as a run would: pages with companions
// compressed from memory, copied files compressed from disk, a redirect directory and the
// root .htaccess. The Apache test serves what it writes. Usage: apache_site <output dir>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "config/global_config.h"
#include "helper/file_io.h"
#include "jobm/jobm.h"
#include "logger/logger.h"
#include "output/compress.h"
#include "output/htaccess.h"
#include "tree/tree_node.h"

using namespace quorvel;

namespace {

// The configuration of the run the tests stand for.
config::GlobalConfig site_config;

void Write(const std::string& path, const std::string& text) {
  logger::Eexit(helper::WriteFile(path, text, 0644), "could not write '%s'", path);
}

// The site is not served when a step fails.
void Check(const helper::Status& status) {
  if (!status) logger::Exit("%s", status.error().message);
}

std::string Page(const std::string& title) {
  std::string page = "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head><body>\n";
  for (int i = 0; i < 200; ++i)
    page += "<p>" + title + " paragraph " + std::to_string(i) + "</p>\n";
  return page + "</body></html>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output dir>\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  site_config.Webserver.Type = "apache";
  site_config.Directories.Output = out;
  site_config.Compress = {
      true,
      true,
      {{".html", "text/html"}, {".css", "text/css"}, {".js", "application/javascript"}}};

  mkdir((out + "/de").c_str(), 0755);
  mkdir((out + "/en").c_str(), 0755);
  for (const std::string& page : {out + "/index.html", out + "/de/index.html"}) {
    std::string text = Page(page.substr(out.size()));
    Write(page, text);
    output::handleCompression(site_config.Compress, page, std::move(text));
  }
  Write(out + "/style.css", "body { color: #333; }\n" + std::string(2000, ' ') + "\n");
  Write(out + "/app.js", "console.log('quorvel');\n");
  Write(out + "/notes.txt", "not compressed\n");
  Check(output::compressFilesInDir(site_config.Compress, out));

  Check(output::htaccessRedirect(site_config.Webserver, out + "/en", "../de", "config.yml"));
  tree::TreeNode root;
  root.OutputPath = out;
  root.Config.This.GoTo = "/de";
  Check(output::WriteWebserverConfig(site_config, root));
  jobm::Wait();
  logger::EndProcess(0);
}
