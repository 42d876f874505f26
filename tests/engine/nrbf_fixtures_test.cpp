// The byte fixtures were written by .NET's BinaryFormatter (mono) from
// tests/data/nrbf/make_fixtures.cs: we must read them and write them back byte for byte.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"

namespace {

using namespace Engine::Nrbf;

std::vector<uint8_t> Fixture(const std::string& name) {
  std::ifstream file(std::string(ZELKORA_SOURCE_DIR) + "/tests/data/nrbf/" + name,
                     std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<Graph> ReadAll(const std::vector<uint8_t>& bytes) {
  std::vector<Graph> graphs;
  size_t offset = 0;
  while (offset < bytes.size()) {
    ReadResult result = ReadStream(bytes, offset);
    EXPECT_TRUE(result.ok) << result.error;
    if (!result.ok) break;
    offset = result.end;
    graphs.push_back(std::move(result.graph));
  }
  return graphs;
}

class Fixtures : public testing::TestWithParam<const char*> {};

TEST_P(Fixtures, ReadAndWrittenBackByteForByte) {
  std::vector<uint8_t> original = Fixture(GetParam());
  ASSERT_FALSE(original.empty()) << "missing fixture " << GetParam();
  std::vector<uint8_t> written;
  for (const Graph& graph : ReadAll(original)) {
    std::string error;
    ASSERT_TRUE(WriteStream(graph, written, &error)) << error;
  }
  ASSERT_EQ(written.size(), original.size());
  for (size_t i = 0; i < original.size(); ++i) {
    ASSERT_EQ(int(written[i]), int(original[i])) << "first difference at byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Mono, Fixtures,
                         testing::Values("primitives.bin", "arrays.bin", "graph.bin", "configs.bin",
                                         "sequence.bin", "untyped.bin"));

}  // namespace
