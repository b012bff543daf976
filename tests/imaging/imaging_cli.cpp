// Decodes an image, brings it to a size and writes it, as the image jobs do, for the oracle
// comparison and the benchmark: imaging_cli IN OUT PROCESS WIDTH HEIGHT [ANCHOR [QUALITY]]
// The output format follows OUT's extension (.jpg, .png, .gif, .webp).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "imaging/decode.h"
#include "imaging/encode.h"
#include "imaging/transform.h"

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr << "usage: imaging_cli IN OUT PROCESS WIDTH HEIGHT [ANCHOR [QUALITY]]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  std::string data(size_t(in.tellg()), '\0');
  in.seekg(0);
  in.read(data.data(), std::streamsize(data.size()));
  const std::string out_path = argv[2];
  imaging::Request req;
  req.process = imaging::ParseProcess(argv[3]).value_or(imaging::Process::kResize);
  req.width = std::stoi(argv[4]);
  req.height = std::stoi(argv[5]);
  req.anchor = imaging::ParseAnchor(argc > 6 ? argv[6] : "").value_or(imaging::Anchor::kCenter);
  const int quality = argc > 7 ? std::stoi(argv[7]) : 75;
  imaging::StreamedTransform streamed(req);
  auto decoded = imaging::Decode(data, streamed.Options());
  if (!decoded) {
    std::cerr << decoded.error().message << "\n";
    return 1;
  }
  const imaging::Decoded& d = decoded.value();
  const imaging::Image out =
      streamed.streamed()
          ? streamed.Finish()
          : imaging::Apply(d.image, imaging::MakePlan(req, d.full_width, d.full_height),
                           d.full_width, d.full_height);
  const std::string ext = out_path.substr(out_path.rfind('.') + 1);
  const imaging::Format format = ext == "png"    ? imaging::Format::kPNG
                                 : ext == "gif"  ? imaging::Format::kGIF
                                 : ext == "webp" ? imaging::Format::kWebP
                                                 : imaging::Format::kJPEG;
  auto bytes = imaging::Encode(out, format, quality);
  if (!bytes) {
    std::cerr << bytes.error().message << "\n";
    return 1;
  }
  std::ofstream(out_path, std::ios::binary) << bytes.value();
  return 0;
}
