// The byte fixtures were written by .NET's BinaryFormatter (mono) from
// tests/data/nrbf/make_fixtures.cs: we must read them and write them back byte for byte.

#include <gtest/gtest.h>

#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"
#include "nrbf_test_util.h"

namespace {

using namespace Engine::Nrbf;
using NrbfTest::Fixture;

std::vector<Graph> ReadAll(const std::vector<uint8_t>& bytes) {
  // ReadStreams reports failure through its returned text, which is empty on success, and fills
  // one Graph for each stream in the file. EXPECT is used because ASSERT cannot return from a
  // non-void function.
  std::vector<Graph> graphs;
  std::string error = ReadStreams(bytes, 0, graphs);
  EXPECT_EQ(error, "");
  return graphs;
}

class Fixtures : public testing::TestWithParam<const char*> {};

TEST_P(Fixtures, ReadAndWrittenBackByteForByte) {
  std::vector<uint8_t> original = Fixture(GetParam());
  ASSERT_FALSE(original.empty()) << "missing fixture " << GetParam();
  // All streams go into this one buffer: WriteStream appends, so the result can be compared with
  // the whole file.
  std::vector<uint8_t> written;
  for (const Graph& graph : ReadAll(original)) {
    std::string error;
    ASSERT_TRUE(WriteStream(graph, written, &error)) << error;
  }
  // The sizes must match first, since the loop below indexes both buffers by the original's
  // length.
  ASSERT_EQ(written.size(), original.size());
  for (size_t i = 0; i < original.size(); ++i) {
    ASSERT_EQ(int(written[i]), int(original[i])) << "first difference at byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Mono, Fixtures,
                         testing::Values("primitives.bin", "arrays.bin", "graph.bin", "configs.bin",
                                         "sequence.bin", "untyped.bin"));

}  // namespace
