#pragma once
// Helpers shared by the NRBF tests: fixture files and hand-built streams.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace NrbfTest {

inline std::string FixturePath(const std::string& name) {
  return std::string(ZELKORA_SOURCE_DIR) + "/tests/data/nrbf/" + name;
}

inline std::vector<uint8_t> Fixture(const std::string& name) {
  std::ifstream file(FixturePath(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Builds a stream byte by byte, little-endian as the format wants.
struct Stream {
  std::vector<uint8_t> bytes;

  Stream& U8(uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  Stream& I32(int32_t v) {
    uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
    return *this;
  }
  Stream& Str(const std::string& s) {
    U8(uint8_t(s.size()));  // short strings only
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // The header of a stream whose root has the given id.
  static Stream Header(int32_t root = 1) {
    Stream s;
    s.U8(0).I32(root).I32(-1).I32(1).I32(0);
    return s;
  }
};

}  // namespace NrbfTest
