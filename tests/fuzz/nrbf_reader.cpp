// libFuzzer target for the NRBF reader: any input must decode or fail cleanly, and whatever
// decodes must write out, read back and write out again to the same bytes.
// Built by tools/fuzz.sh with clang; not part of the normal build.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/nrbf/json.h"
#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Engine::Nrbf;
  ReadResult first = ReadStream(std::span<const uint8_t>(data, size));
  if (!first.ok) return 0;
  ToJson(first.graph);
  std::vector<uint8_t> written;
  if (!WriteStream(first.graph, written)) return 0;  // e.g. a struct that contains itself
  ReadResult second = ReadStream(written);
  if (!second.ok) std::abort();
  std::vector<uint8_t> again;
  if (!WriteStream(second.graph, again) || again != written) std::abort();
  return 0;
}
