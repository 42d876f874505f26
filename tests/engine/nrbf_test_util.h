/*
 * Gives tests the bytes and object graphs they compare. Recorded streams come from disk, short
 * streams are assembled by chained calls on a byte buffer, and layout helpers describe the classes
 * that graph records follow. The profile graph is built bottom-up: nested values and lists are
 * added first, their references go into the records, and the root is set last.
 */
#pragma once
// Helpers shared by the NRBF tests: fixture files and hand-built streams.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/nrbf/lists.h"
#include "engine/nrbf/nrbf.h"

namespace NrbfTest {

inline std::string FixturePath(const std::string& name) {
  return std::string(ZELKORA_SOURCE_DIR) + "/tests/data/nrbf/" + name;
}

// A file that cannot be opened gives an empty vector, not an error, so callers should check for
// emptiness before comparing.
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
  // Copies the integer as it lies in memory, so the little-endian result depends on a
  // little-endian host.
  Stream& I32(int32_t v) {
    uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
    return *this;
  }
  // Writes one length byte and then the text: "abc" becomes 3, 'a', 'b', 'c'. Keep strings under
  // 128 bytes, because the format uses the top bit of that byte to continue the length.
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

using namespace Engine::Nrbf;

// The classes of make_fixtures.cs, from its assembly.
inline const std::string kLib =
    "make_fixtures, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// The layout is shared, so several records can point at the same description.
inline std::shared_ptr<ClassLayout> Layout(std::string name, std::vector<MemberInfo> members) {
  auto layout = std::make_shared<ClassLayout>();
  layout->name = std::move(name);
  layout->library = kLib;
  layout->members = std::move(members);
  return layout;
}

inline TypeInfo NodeType() {
  return TypeInfo::Class("Fixtures.Node", kLib);
}

inline std::shared_ptr<ClassLayout> NodeLayout() {
  return Layout("Fixtures.Node",
                {{"name", TypeInfo::String()}, {"left", NodeType()}, {"right", NodeType()}});
}

// The list of two Profile records that make_fixtures.cs writes into profiles.bin.
inline Graph ProfilesGraph() {
  Graph g;
  ListBuilder lists(g);
  // A .NET enum is stored as a value type with the single field value__, hence the one-member
  // layout.
  auto mood = Layout("Fixtures.Mood", {{"value__", TypeInfo::Of(PrimitiveType::Int32)}});
  ListType ints = ListType::OfPrimitive(PrimitiveType::Int32);
  ListType nodes = ListType::OfClass("Fixtures.Node", kLib);
  auto profile = Layout("Fixtures.Profile", {{"id", TypeInfo::Of(PrimitiveType::Int32)},
                                             {"email", TypeInfo::String()},
                                             {"is_guest", TypeInfo::Of(PrimitiveType::Boolean)},
                                             {"ratio", TypeInfo::Of(PrimitiveType::Single)},
                                             {"when", TypeInfo::Of(PrimitiveType::DateTime)},
                                             {"hunt", TypeInfo::Of(PrimitiveType::TimeSpan)},
                                             {"mood", TypeInfo::Class("Fixtures.Mood", kLib)},
                                             {"elements", TypeInfo::System(ints.name)},
                                             {"friends", TypeInfo::System(nodes.name)},
                                             {"best", NodeType()}});
  // The same node goes into the friends list and into best, so the graph holds one object with two
  // references.
  Ref cat = g.AddClass(NodeLayout(), {"gato", Null{}, Null{}});
  // Values follow the member order of the layout. Times count ticks of 100 ns: 54000000000 ticks
  // are 5400 seconds, or an hour and a half.
  Ref first = g.AddClass(
      profile,
      {int32_t(7), "ana@escola.br", false, 0.5f, DateTime{637819671670000000, DateTimeKind::Utc},
       TimeSpan{54000000000}, g.AddClass(mood, {int32_t(3)}, true),
       lists.Add(ints, {int32_t(1), int32_t(4)}), lists.Add(nodes, {cat}), cat});
  Ref second = g.AddClass(profile, {int32_t(8), "convidado123", true, 0.0f, DateTime{}, TimeSpan{},
                                    g.AddClass(mood, {int32_t(0)}, true), lists.Add(ints, {}),
                                    lists.Add(nodes, {}), Null{}});
  g.root = lists.Add(ListType::OfClass("Fixtures.Profile", kLib), {first, second});
  return g;
}

}  // namespace NrbfTest
