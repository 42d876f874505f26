// zelkora-nrbf: prints the MS-NRBF streams of a file as JSON (types, members, values and
// references), one JSON document per stream, for looking into a device's stored files.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "engine/nrbf/json.h"
#include "engine/nrbf/reader.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zelkora-nrbf FILE\n  prints each stream of FILE as JSON\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) == "--help") return Usage();
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "zelkora-nrbf: cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  size_t offset = 0;
  int streams = 0;
  while (offset < bytes.size()) {
    auto result = Engine::Nrbf::ReadStream(bytes, offset);
    if (!result.ok) {
      std::fprintf(stderr, "zelkora-nrbf: stream %d: %s\n", streams + 1, result.error.c_str());
      return 1;
    }
    std::cout << Engine::Nrbf::ToJson(result.graph) << "\n";
    offset = result.end;
    ++streams;
  }
  if (streams == 0) std::fprintf(stderr, "zelkora-nrbf: %s is empty\n", argv[1]);
  return streams == 0 ? 1 : 0;
}
