/*
 * Decodes stored fixtures and byte streams built by hand, then checks the graph through lookups by
 * member name and by reference. Objects, strings and arrays are reached through references into
 * the graph's object table, so comparing two references tests identity, not equal contents. The
 * later tests feed damaged, truncated or oversized input and expect a message for the first
 * problem met. Those about size adjust ReadLimits so that the one budget under test decides the
 * outcome.
 */
#include <gtest/gtest.h>

#include "engine/nrbf/json.h"
#include "engine/nrbf/lists.h"
#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"
#include "nrbf_test_util.h"

namespace {

using namespace Engine::Nrbf;
using NrbfTest::Fixture;
using NrbfTest::Stream;

// Decodes the whole file even when only the first stream is wanted, so an error in a later stream
// also fails the test. The index starts at 0, and one past the last stream gives an empty Graph.
Graph ReadFixture(const std::string& name, size_t stream = 0) {
  std::vector<Graph> graphs;
  std::string error = ReadStreams(Fixture(name), 0, graphs);
  EXPECT_EQ(error, "") << name;
  if (stream >= graphs.size()) return {};
  return std::move(graphs[stream]);
}

// The returned reference points into the graph, so the graph must outlive it. A missing member is
// recorded as a failure and answered with a static Value, which leaves the caller a valid
// reference and lets the test go on.
const Value& M(const Graph& g, const Value& object, const char* name) {
  const Value* v = g.Member(object, name);
  EXPECT_NE(v, nullptr) << "no member " << name;
  static const Value kNull;
  return v ? *v : kNull;
}

TEST(NrbfReader, EveryPrimitiveTypeOfTheFixture) {
  Graph g = ReadFixture("primitives.bin");
  const Value& r = g.root;
  EXPECT_EQ(M(g, r, "flag"), Value(true));
  EXPECT_EQ(M(g, r, "b"), Value(uint8_t(200)));
  EXPECT_EQ(M(g, r, "sb"), Value(int8_t(-100)));
  // 0xE7 is the code point of ç; Char holds the character, not its encoded bytes.
  EXPECT_EQ(M(g, r, "c"), Value(Char{0xE7}));
  EXPECT_EQ(M(g, r, "s"), Value(int16_t(-12345)));
  EXPECT_EQ(M(g, r, "us"), Value(uint16_t(54321)));
  EXPECT_EQ(M(g, r, "i"), Value(int32_t(-123456789)));
  EXPECT_EQ(M(g, r, "ui"), Value(uint32_t(3000000000u)));
  EXPECT_EQ(M(g, r, "l"), Value(int64_t(-1234567890123456789)));
  EXPECT_EQ(M(g, r, "ul"), Value(uint64_t(18000000000000000000u)));
  EXPECT_EQ(M(g, r, "f"), Value(1.5f));
  EXPECT_EQ(M(g, r, "d"), Value(-2.25));
  EXPECT_EQ(M(g, r, "m"), Value(Decimal{"123.456"}));
  EXPECT_EQ(M(g, r, "utc"), Value(DateTime{637394012550000000, DateTimeKind::Utc}));
  EXPECT_EQ(M(g, r, "unspecified"), Value(DateTime{631167699060000000, DateTimeKind::Unspecified}));
  EXPECT_EQ(M(g, r, "span"), Value(TimeSpan{937840050000}));
  // A string member holds a reference, and StringAt looks up the text. It gives null if the value
  // is no string, hence the ASSERT before the dereference.
  ASSERT_NE(g.StringAt(M(g, r, "text")), nullptr);
  EXPECT_EQ(*g.StringAt(M(g, r, "text")), "Olá, mundo");
  EXPECT_EQ(M(g, r, "none"), Value(Null{}));
  // An enum is a struct with the member value__.
  const ClassObject* mood = g.ClassAt(M(g, r, "mood"));
  ASSERT_NE(mood, nullptr);
  EXPECT_TRUE(mood->valueType);
  EXPECT_EQ(mood->layout->name, "Fixtures.Mood");
  EXPECT_EQ(M(g, M(g, r, "mood"), "value__"), Value(int32_t(3)));
  EXPECT_EQ(g.ClassAt(r)->layout->library,
            "make_fixtures, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
}

TEST(NrbfReader, SharedCyclicAndForwardReferencesResolveToOneObject) {
  // Both files hold the same graph. They differ in whether the class record lists member types, so
  // one set of checks serves both and only the typed flag below depends on the name.
  for (const char* name : {"graph.bin", "untyped.bin"}) {
    SCOPED_TRACE(name);
    Graph g = ReadFixture(name);
    const Value& left = M(g, g.root, "left");
    // root.right is first met inside root.left, before its record: a forward reference.
    EXPECT_EQ(M(g, left, "left"), M(g, g.root, "right"));
    // The cycle closes on the very object that is the root, not on a copy of it.
    EXPECT_EQ(M(g, left, "right"), g.root);
    EXPECT_EQ(*g.StringAt(M(g, M(g, g.root, "right"), "name")), "shared");
    EXPECT_EQ(g.ClassAt(g.root)->layout->members.size(), 3u) << "the NonSerialized member";
    EXPECT_EQ(g.ClassAt(g.root)->layout->typed, std::string(name) == "graph.bin");
  }
}

TEST(NrbfReader, ArraysOfEveryRecordKind) {
  Graph g = ReadFixture("arrays.bin");
  const Value& r = g.root;
  const ArrayObject* strings = g.ArrayAt(M(g, r, "strings"));
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->items.size(), 4u);
  EXPECT_EQ(strings->items[0], strings->items[2]) << "one interned string, referenced twice";
  EXPECT_EQ(strings->items[1], Value(Null{}));

  const ArrayObject* objects = g.ArrayAt(M(g, r, "objects"));
  ASSERT_NE(objects, nullptr);
  ASSERT_EQ(objects->items.size(), 9u);
  EXPECT_EQ(objects->items[0], Value(int32_t(1)));
  EXPECT_EQ(*g.StringAt(objects->items[1]), "two");
  // Nulls keep their places in the array, so the items after them are still found at their own
  // indexes.
  for (int i : {2, 3, 4, 8}) EXPECT_EQ(objects->items[i], Value(Null{})) << i;
  EXPECT_EQ(objects->items[5], Value(3.0f));
  EXPECT_EQ(objects->items[6], Value(true));
  EXPECT_EQ(objects->items[7], Value(DateTime{630822816000000000, DateTimeKind::Unspecified}));

  const ArrayObject* nulls = g.ArrayAt(M(g, r, "many_nulls"));
  ASSERT_NE(nulls, nullptr);
  // 300 nulls are more than a one-byte run count can express, since that ends at 255.
  EXPECT_EQ(nulls->items, std::vector<Value>(300, Null{}));

  const ArrayObject* square = g.ArrayAt(M(g, r, "square"));
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->shape, ArrayShape::Rectangular);
  // A rectangular array keeps its items in one flat list, here 2 x 2 = 4, and only the lengths
  // carry its shape.
  EXPECT_EQ(square->lengths, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(square->items, (std::vector<Value>{int32_t(1), int32_t(2), int32_t(3), int32_t(4)}));

  const ArrayObject* jagged = g.ArrayAt(M(g, r, "jagged"));
  ASSERT_NE(jagged, nullptr);
  EXPECT_EQ(jagged->shape, ArrayShape::Jagged);
  // A jagged array holds references to inner arrays, each an object with its own items.
  EXPECT_EQ(g.ArrayAt(jagged->items[1])->items, (std::vector<Value>{int32_t(2), int32_t(3)}));

  // List<int>: the backing array has the list's capacity, _size tells the count.
  const Value& list = M(g, r, "list");
  EXPECT_EQ(M(g, list, "_size"), Value(int32_t(3)));
  EXPECT_EQ(g.ArrayAt(M(g, list, "_items"))->items.size(), 4u);
  // The node in the array and in the list is one object.
  const Value& children = M(g, r, "children");
  EXPECT_EQ(g.ArrayAt(M(g, children, "_items"))->items[0], g.ArrayAt(M(g, r, "nodes"))->items[0]);
  EXPECT_TRUE(g.ArrayAt(M(g, r, "empty"))->items.empty());
}

TEST(NrbfReader, SystemClassWithoutMemberTypes) {
  Graph g = ReadFixture("untyped_system.bin");
  const ClassObject* list = g.ClassAt(g.root);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->layout->typed);
  // A system class names no library in its record, so the field stays empty.
  EXPECT_TRUE(list->layout->library.empty());
  // ListItems returns an optional, so it is checked before use; the result is the list's contents
  // without its internal fields.
  auto items = ListItems(g, g.root);
  ASSERT_TRUE(items.has_value());
  EXPECT_EQ(*items, (std::vector<Value>{int32_t(1), int32_t(2), int32_t(3)}));
}

TEST(NrbfReader, UntypedPrimitiveMembersNeedTheCallersKnowledge) {
  Stream s = Stream::Header();
  s.U8(12).I32(2).Str("Lib");
  // The class record names the member but gives no type for it, and the four bytes of 77 follow
  // directly.
  s.U8(3).I32(1).Str("Game.Score").I32(1).Str("points").I32(2).I32(77).U8(11);
  EXPECT_FALSE(ReadStream(s.bytes).ok) << "a bare value cannot be told from a record";
  ReadLimits limits;
  // The callback supplies the missing type for one member of one class. Returning no value means
  // that the caller does not know the type either.
  limits.memberType = [](const ClassLayout& layout,
                         const std::string& member) -> std::optional<PrimitiveType> {
    if (layout.name == "Game.Score" && member == "points") return PrimitiveType::Int32;
    return {};
  };
  ReadResult result = ReadStream(s.bytes, 0, limits);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(*result.graph.Member(result.graph.root, "points"), Value(int32_t(77)));
}

TEST(NrbfReader, ConsecutiveStreamsAndBoxedRoot) {
  // A boxed integer as root is stored as an object of class System.Int32, so its number is read
  // from m_value.
  Graph count = ReadFixture("sequence.bin", 0);
  EXPECT_EQ(count.ClassAt(count.root)->layout->name, "System.Int32");
  EXPECT_EQ(M(count, count.root, "m_value"), Value(int32_t(2)));
  Graph second = ReadFixture("sequence.bin", 2);
  EXPECT_EQ(*second.StringAt(M(second, second.root, "name")), "two");
}

TEST(NrbfReader, AStreamBeforeALargeOneKeepsATableOfItsOwnSize) {
  // A one-string stream, then 20000 more strings: the first table must not be sized by the bytes
  // of the streams after it (the accounts file starts with such a small stream).
  Graph small;
  small.root = small.AddString("1");
  Graph large;
  std::vector<Value> items;
  for (int i = 0; i < 20000; ++i) items.push_back(large.AddString("user" + std::to_string(i)));
  large.root = large.AddArray(TypeInfo::String(), std::move(items));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteStream(small, bytes));
  ASSERT_TRUE(WriteStream(large, bytes));
  std::vector<Graph> graphs;
  ASSERT_EQ(ReadStreams(bytes, 2, graphs), "");
  ASSERT_EQ(graphs.size(), 2u);
  EXPECT_EQ(graphs[0].objects.size(), 1u);
  // The bound is on capacity because a table reserved too large would still report a size of 1.
  EXPECT_LE(graphs[0].objects.capacity(), 64u);
  // The 20000 strings plus the array that refers to them.
  EXPECT_EQ(graphs[1].objects.size(), 20001u);
}

TEST(NrbfReader, AMemberIsFoundWhateverTheHintSays) {
  ClassLayout layout;
  for (const char* name : {"id", "name", "email"})
    layout.members.push_back({name, TypeInfo::String()});
  // The hint is only a first guess at the index. The cases are no hint (-1), the right index (2),
  // a wrong one (0) and one past the end (7); all must lead to index 2.
  const std::vector<std::pair<int, int>> hints = {{-1, 2}, {2, 2}, {0, 2}, {7, 2}};
  for (auto [hint, expected] : hints) EXPECT_EQ(layout.IndexOf("email", hint), expected) << hint;
  EXPECT_EQ(layout.IndexOf("phone", 1), -1);
}

// One malformed stream and the text its error must contain. Matching only a part leaves the rest
// of the message free to change.
struct BadCase {
  const char* what;
  std::vector<uint8_t> bytes;
  const char* error;  // a part of the expected message
};

// Each case starts from a fresh header, so that the reader gets past it and fails at the fault
// being tried. Several cases stop right after that fault: if the reader missed it, the error would
// be a different one and the test would fail.
std::vector<BadCase> BadCases() {
  auto h = [] { return Stream::Header(); };
  std::vector<BadCase> cases;
  cases.push_back({"empty", {}, "truncated"});
  cases.push_back({"no header", Stream().U8(11).bytes, "no stream header"});
  cases.push_back({"version 2", Stream().U8(0).I32(1).I32(-1).I32(2).I32(0).bytes, "version"});
  cases.push_back({"unknown record", h().U8(0x20).bytes, "unknown record type 32"});
  cases.push_back({"method call", h().U8(16).I32(1).I32(1).U8(21).bytes, "method records"});
  cases.push_back({"reference at top", h().U8(9).I32(1).bytes, "at top level"});
  cases.push_back({"no message end", h().U8(6).I32(1).Str("x").bytes, "truncated"});
  cases.push_back({"root missing", h().U8(6).I32(2).Str("x").U8(11).bytes, "root"});
  // The length is stored in groups of seven bits, low group first: FF FF 7F gives 2^21 - 1 =
  // 2097151 bytes, and none follow.
  cases.push_back(
      {"string too long", h().U8(6).I32(1).U8(0xFF).U8(0xFF).U8(0x7F).bytes, "truncated"});
  // The high bit of a length byte announces another one. Five bytes already cover 32 bits, so a
  // fifth that asks for a sixth is refused.
  cases.push_back({"length of 6 bytes",
                   h().U8(6).I32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(1).bytes,
                   "string length"});
  // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte.
  cases.push_back(
      {"invalid UTF-8", h().U8(6).I32(1).U8(2).U8(0xC3).U8(0x28).U8(11).bytes, "UTF-8"});
  // ED A0 80 would decode to U+D800, a surrogate, which UTF-8 does not allow.
  cases.push_back(
      {"encoded surrogate", h().U8(6).I32(1).U8(3).U8(0xED).U8(0xA0).U8(0x80).bytes, "UTF-8"});
  // The claimed items would take 8 GB. The count has to be held against the bytes that are left
  // before space is reserved for it.
  cases.push_back({"billions of ints", h().U8(15).I32(1).I32(2000000000).U8(8).bytes, "truncated"});
  // A null run takes a few bytes whatever its count, so the input length cannot bound it and the
  // memory budget has to.
  cases.push_back({"billions of nulls",
                   h().U8(16).I32(1).I32(2000000000).U8(14).I32(2000000000).bytes,
                   "memory budget"});
  cases.push_back(
      {"null run beyond array", h().U8(16).I32(1).I32(3).U8(13).U8(4).bytes, "beyond the array"});
  cases.push_back({"negative length", h().U8(16).I32(1).I32(-1).bytes, "negative"});
  // 65536 x 65536 is 2^32, which would wrap to 0 in 32-bit arithmetic and look like an empty
  // array.
  cases.push_back({"rectangular overflow",
                   h().U8(7).I32(1).U8(2).I32(2).I32(65536).I32(65536).U8(2).bytes,
                   "larger than 2^31"});
  // A reference may come before its object, so an id that is missing can only be reported once the
  // stream has ended.
  cases.push_back(
      {"dangling reference", h().U8(16).I32(1).I32(1).U8(9).I32(7).U8(11).bytes, "never defines"});
  cases.push_back(
      {"id defined twice", h().U8(16).I32(1).I32(1).U8(6).I32(1).Str("x").U8(11).bytes, "twice"});
  cases.push_back(
      {"unknown library", h().U8(5).I32(1).Str("C").I32(0).I32(9).bytes, "unknown library"});
  cases.push_back({"unknown metadata", h().U8(1).I32(1).I32(5).bytes, "metadata 5"});
  // Both members could hold null, but one run record may not fill them: runs are accepted for
  // array items only.
  cases.push_back(
      {"null run in a class",
       h().U8(4).I32(1).Str("C").I32(2).Str("a").Str("b").U8(2).U8(2).U8(13).U8(2).bytes,
       "inside a class"});
  cases.push_back(
      {"billions of members", h().U8(2).I32(1).Str("C").I32(2000000000).bytes, "truncated"});
  cases.push_back({"malformed decimal",
                   h().U8(4).I32(1).Str("C").I32(1).Str("m").U8(0).U8(5).Str("1e5").bytes,
                   "decimal"});
  // The low word comes first, so the ticks are 0x3FFFFFFFFFFFFFFF, about 4.6e18, while the last
  // tick of the year 9999 is about 3.16e18.
  cases.push_back(
      {"date after 9999", h().U8(15).I32(1).I32(1).U8(13).I32(-1).I32(0x3FFFFFFF).bytes, "9999"});
  cases.push_back({"unknown primitive", h().U8(15).I32(1).I32(1).U8(4).bytes, "primitive type 4"});
  cases.push_back(
      {"null-typed member", h().U8(4).I32(1).Str("C").I32(1).Str("m").U8(0).U8(17).bytes, "Null"});
  cases.push_back({"unknown binary type", h().U8(4).I32(1).Str("C").I32(1).Str("m").U8(9).bytes,
                   "binary type 9"});
  return cases;
}

TEST(NrbfReader, HostileInputGivesAClearError) {
  for (const BadCase& c : BadCases()) {
    ReadResult result = ReadStream(c.bytes);
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_NE(result.error.find(c.error), std::string::npos)
        << c.what << ": got \"" << result.error << "\"";
  }
}

TEST(NrbfReader, EveryTruncationAndByteFlipFailsCleanly) {
  for (const char* name : {"primitives.bin", "arrays.bin", "graph.bin", "configs.bin"}) {
    std::vector<uint8_t> bytes = Fixture(name);
    ReadResult whole = ReadStream(bytes);
    ASSERT_TRUE(whole.ok) << name;
    // The end is the offset just past the first stream. Cuts are tried only below it, because a
    // longer prefix would hold that stream whole and decode.
    for (size_t n = 0; n < whole.end; ++n) {
      std::span<const uint8_t> prefix(bytes.data(), n);
      ASSERT_FALSE(ReadStream(prefix).ok) << name << " cut at " << n;
    }
    // Damaged bytes may still decode to some graph; they must never crash or hang.
    for (size_t i = 0; i < bytes.size(); ++i) {
      // The three masks flip the lowest bit, the highest bit and the whole byte.
      for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        // A fresh copy for each flip keeps the damage to a single byte.
        std::vector<uint8_t> damaged = bytes;
        damaged[i] ^= flip;
        ReadResult result = ReadStream(damaged);
        // A damaged graph that still decodes is also sent through the JSON writer, which must cope
        // with whatever shape came out; the text itself does not matter.
        if (result.ok) ToJson(result.graph);
      }
    }
  }
}

// `depth` classes, each holding the next in an Object member.
Stream Chain(int32_t depth) {
  Stream s = Stream::Header();
  // The first record carries the layout, whose one member may hold any object.
  s.U8(4).I32(1).Str("Link").I32(1).Str("next").U8(2);
  // Each of these records reuses the layout of object 1 and stands where the previous object's
  // member is expected, so every one nests a level deeper. A depth of 3 gives objects 1, 2 and 3.
  for (int32_t id = 2; id <= depth; ++id) s.U8(1).I32(id).I32(1);
  // The null fills the innermost member, and the last byte ends the message.
  s.U8(10).U8(11);
  return s;
}

TEST(NrbfReader, DeepNestingUsesNoCallStack) {
  // 200000 classes deep, with budgets that allow it: recursion would overflow.
  constexpr int32_t kDepth = 200000;
  Stream s = Chain(kDepth);
  ReadLimits generous;
  // The default depth budget of 1000 would stop the reader long before the call stack was put to
  // the test.
  generous.maxDepth = kDepth;
  generous.maxMemory = size_t(1) << 30;
  ReadResult result = ReadStream(s.bytes, 0, generous);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.graph.objects.size(), size_t(kDepth));
  // Objects are stored in the order they are met, so the last index is the deepest object, the one
  // that holds the null.
  EXPECT_EQ(M(result.graph, Value(Ref{uint32_t(kDepth - 1)}), "next"), Value(Null{}));
  std::vector<uint8_t> again;
  // The writer has to walk the same chain without recursion too.
  EXPECT_TRUE(WriteStream(result.graph, again));
}

// Small inputs that describe a great many objects end with a clear error instead of taking
// hundreds of megabytes: nesting past the depth budget, objects or streams past the memory one.
TEST(NrbfReader, DepthAndMemoryBudgetsEndHugeGraphsCleanly) {
  ReadResult deep = ReadStream(Chain(200000).bytes);
  EXPECT_FALSE(deep.ok);
  EXPECT_NE(deep.error.find("nested deeper than 1000"), std::string::npos) << deep.error;
  // Exactly 1000 levels are still allowed; this pins the edge of the default budget.
  ReadResult allowed = ReadStream(Chain(1000).bytes);
  EXPECT_TRUE(allowed.ok) << allowed.error;

  // 400000 objects in one flat array, thirteen input bytes each.
  Stream flat = Stream::Header();
  flat.U8(16).I32(1).I32(400000);
  flat.U8(4).I32(2).Str("Leaf").I32(1).Str("v").U8(0).U8(8).I32(7);
  // Object 2 above and ids 3 to 400001 make exactly 400000 items. The array is filled and the
  // stream is well formed, so only the memory budget can refuse it.
  for (int32_t id = 3; id <= 400001; ++id) flat.U8(1).I32(id).I32(2).I32(7);
  flat.U8(11);
  ReadResult wide = ReadStream(flat.bytes);
  EXPECT_FALSE(wide.ok);
  EXPECT_NE(wide.error.find("memory budget"), std::string::npos) << wide.error;

  // Streams of one short string each share one budget (here a small one, 1000 streams' worth).
  Stream one = Stream::Header();
  one.U8(6).I32(1).Str("x").U8(11);
  std::vector<uint8_t> many;
  for (int i = 0; i < 20000; ++i) many.insert(many.end(), one.bytes.begin(), one.bytes.end());
  std::vector<Graph> graphs;
  ReadLimits small;
  // A first run measures what one stream costs, so the budget below stays at 1000 streams' worth
  // even if the size of the graph types changes.
  ReadResult single = ReadStream(one.bytes, 0, small);
  ASSERT_TRUE(single.ok) << single.error;
  small.maxMemory = single.memoryUsed * 1000;
  const std::string error = ReadStreams(many, 0, graphs, small);
  EXPECT_NE(error.find("record 1001: decoded objects exceed the memory budget"), std::string::npos)
      << error;
  // The budget runs out in stream 1001, and the graphs finished before the error stay in the
  // output.
  EXPECT_EQ(graphs.size(), 1000u);
}

TEST(NrbfReader, NestedWideClassesReserveNoMoreThanTheInputBacks) {
  // 20000 nested objects of a class that claims 60000 members, then the input ends: memory
  // reserved per claimed member and nesting level would run to tens of gigabytes.
  Stream s = Stream::Header();
  // Unlike the case with billions of members, the 60000 names really follow, at two bytes each, so
  // the claim itself is believable.
  s.U8(2).I32(1).Str("Wide").I32(60000);
  for (int i = 0; i < 60000; ++i) s.Str("m");
  // Every nested object costs nine bytes of input and claims 60000 members: 20000 levels would
  // reserve 1.2 billion values if each claim were taken at its word.
  for (int32_t id = 2; id <= 20000; ++id) s.U8(1).I32(id).I32(1);
  ReadLimits deep;
  deep.maxDepth = 20000;  // past the depth budget, so that the reservations are what is tried
  ReadResult result = ReadStream(s.bytes, 0, deep);
  EXPECT_FALSE(result.ok);
  // Running out of input must be the error; a memory message would mean that the claims had been
  // counted before their data arrived.
  EXPECT_NE(result.error.find("truncated"), std::string::npos) << result.error;
}

TEST(NrbfReader, LibraryBeforeAnInlineRecordAndTypedPrimitives) {
  Stream s = Stream::Header();
  s.U8(16).I32(1).I32(3);        // object[3]
  s.U8(8).U8(12).I32(5).I32(0);  // a boxed TimeSpan of 5 ticks
  s.U8(12).I32(2).Str("Lib");    // a library in the middle of the items
  s.U8(5).I32(3).Str("P").I32(1).Str("c").U8(0).U8(3).I32(2).U8(0x7A);  // struct-less class
  // A character is stored as UTF-8 and takes as many bytes as it needs: one for 0x7A above, three
  // here, which decode to 0x20AC.
  s.U8(8).U8(3).U8(0xE2).U8(0x82).U8(0xAC);                             // the char euro sign
  s.U8(11);
  ReadResult result = ReadStream(s.bytes);
  ASSERT_TRUE(result.ok) << result.error;
  const ArrayObject* items = result.graph.ArrayAt(result.graph.root);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->items[0], Value(TimeSpan{5}));
  // The library record takes no place in the array, so the class that follows it is item 1.
  EXPECT_EQ(result.graph.ClassAt(items->items[1])->layout->library, "Lib");
  EXPECT_EQ(*result.graph.Member(items->items[1], "c"), Value(Char{0x7A}));
  EXPECT_EQ(items->items[2], Value(Char{0x20AC}));
}

}  // namespace
