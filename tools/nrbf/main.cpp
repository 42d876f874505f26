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
  std::vector<Engine::Nrbf::Graph> streams;
  std::string error = Engine::Nrbf::ReadStreams(bytes, 0, streams);
  for (const auto& graph : streams) std::cout << Engine::Nrbf::ToJson(graph) << "\n";
  if (!error.empty()) {
    std::fprintf(stderr, "zelkora-nrbf: %s\n", error.c_str());
    return 1;
  }
  if (streams.empty()) std::fprintf(stderr, "zelkora-nrbf: %s is empty\n", argv[1]);
  return streams.empty() ? 1 : 0;
}
