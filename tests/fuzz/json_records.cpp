// libFuzzer target for the JSON record mapping: any text must map or be refused cleanly, and a
// record that was read must write out and read back to the same text.
// Built by tools/fuzz.sh with clang; not part of the normal build.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/json/json.h"

namespace {

struct Leaf {
  int id = 0;
  std::string name;
  ENGINE_JSON_RECORD(id, name)
};

// Every kind of field the mapping knows, nested records and arrays included.
struct Reply {
  int error_code = 0;
  int64_t big = 0;
  bool flag = false;
  float ratio = 0;
  double exact = 0;
  std::string message;
  Leaf leaf;
  std::vector<int> numbers;
  std::vector<std::string> words;
  std::vector<Leaf> leaves;
  std::vector<std::vector<double>> grid;
  ENGINE_JSON_RECORD(error_code, big, flag, ratio, exact, message, leaf, numbers, words, leaves,
                     grid)
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine::Logger::SetEcho(false);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Reply first;
  if (!Engine::Json::Overwrite(text, first)) return 0;
  const std::string written = Engine::Json::ToJson(first);
  Reply second;
  if (!Engine::Json::Overwrite(written, second)) std::abort();
  if (Engine::Json::ToJson(second) != written) std::abort();
  return 0;
}
