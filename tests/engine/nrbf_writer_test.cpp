/*
 * Checks the NRBF writer in two ways: against recorded fixture bytes, and by reading its output
 * back with the reader. Graphs are built by hand, written one after another into a single buffer,
 * then compared or parsed. Failure cases also check the error text and that the output buffer
 * keeps its earlier content.
 */
#include <gtest/gtest.h>

#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"
#include "nrbf_test_util.h"

namespace {

using namespace Engine::Nrbf;
using NrbfTest::Fixture;
using NrbfTest::Layout;
using NrbfTest::NodeLayout;
using NrbfTest::NodeType;

// Graphs are appended to the same buffer in order, which is how a file with several consecutive
// streams is made.
std::vector<uint8_t> Write(const std::vector<Graph>& graphs) {
  std::vector<uint8_t> out;
  for (const Graph& g : graphs) {
    std::string error;
    EXPECT_TRUE(WriteStream(g, out, &error)) << error;
  }
  return out;
}

// Compares with a fixture and names the first differing byte.
void ExpectSameBytes(const std::vector<uint8_t>& ours, const std::string& fixture) {
  std::vector<uint8_t> theirs = Fixture(fixture);
  // A missing fixture must fail here, since an empty one has nothing to compare. The assertion
  // leaves only this helper, not the calling test.
  ASSERT_FALSE(theirs.empty());
  size_t i = 0;
  while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i]) ++i;
  // Both lengths must be reached, so a correct prefix is not enough: 3 matching bytes against a
  // fixture of 5 fail at byte 3.
  EXPECT_TRUE(i == ours.size() && i == theirs.size())
      << fixture << ": first difference at byte " << i << " of " << theirs.size();
}

TEST(NrbfWriter, ConfigurationLayoutAsDotNetWritesIt) {
  Graph keys, values;
  keys.root = keys.AddArray(TypeInfo::String(), {"guest_nick", "count", "ratio", "on", "when"});
  values.root = values.AddArray(
      TypeInfo::Object(),
      {"Zé", int32_t(42), 0.25f, true, DateTime{637558816890000000, DateTimeKind::Unspecified}});
  ExpectSameBytes(Write({keys, values}), "configs.bin");
}

TEST(NrbfWriter, SharedReferencesAndCyclesWrittenOnce) {
  Graph g;
  auto node = NodeLayout();
  // The root has to exist before "left" can refer back to it, so it starts with null links that
  // are filled in below. Index 1 is left and index 2 is right, as in NodeLayout.
  Ref root = g.AddClass(node, {"root", Null{}, Null{}});
  Ref shared = g.AddClass(node, {"shared", Null{}, Null{}});
  Ref left = g.AddClass(node, {"left", shared, root});
  g.ClassAt(root)->values[1] = left;
  g.ClassAt(root)->values[2] = shared;
  g.root = root;
  ExpectSameBytes(Write({g}), "graph.bin");
}

TEST(NrbfWriter, RecordsShapedLikeTheGamesAsDotNetWritesThem) {
  Graph index;
  // A root can be a bare primitive instead of a reference to an object.
  index.root = int32_t(1);

  Graph g = NrbfTest::ProfilesGraph();
  std::vector<uint8_t> bytes = Write({index, g});
  ExpectSameBytes(bytes, "profiles.bin");

  // And the list reads back as its two records.
  ReadResult back = ReadStream(bytes, ReadStream(bytes).end);
  // The inner read above serves to find where the index stream ends; the outer one starts at that
  // offset and yields the profiles.
  ASSERT_TRUE(back.ok) << back.error;
  auto items = ListItems(back.graph, back.graph.root);
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ(*back.graph.Member((*items)[1], "id"), Value(int32_t(8)));
  EXPECT_EQ(ListItems(back.graph, *back.graph.Member((*items)[0], "elements"))->size(), 2u);
  EXPECT_FALSE(ListItems(back.graph, (*items)[0]).has_value()) << "a profile is no list";
}

TEST(NrbfWriter, RefusesGraphsItCannotWrite) {
  auto node = NodeLayout();
  struct Case {
    const char* what;
    std::function<void(Graph&)> build;
    const char* error;
  };
  std::vector<Case> cases = {
      {"null root", [](Graph&) {}, "root is null"},
      {"dangling reference", [](Graph& g) { g.root = Ref{5}; }, "outside the graph"},
      {"missing values", [&](Graph& g) { g.root = g.AddClass(node, {"x"}); },
       "1 values for 3 members"},
      {"wrong primitive",
       [](Graph& g) { g.root = g.AddArray(TypeInfo::Of(PrimitiveType::Int32), {1.5}); },
       "Double where Int32"},
      {"struct inside itself",
       [](Graph& g) {
         // The value is marked as a struct by the last argument of AddClass. A struct is written
         // inline, so one that holds itself would never end, while a class could be written as a
         // back reference.
         auto s = std::make_shared<ClassLayout>();
         s->name = "S";
         s->members = {{"inner", TypeInfo::Object()}};
         Ref self = g.AddClass(s, {Null{}}, true);
         g.ClassAt(self)->values[0] = self;
         g.root = g.AddArray(TypeInfo::Object(), {self});
       },
       "contains itself"},
      {"surrogate char", [](Graph& g) { g.root = g.AddArray(TypeInfo::Object(), {Char{0xD800}}); },
       "UTF-16"},
  };
  for (const Case& c : cases) {
    Graph g;
    c.build(g);
    // The buffer starts with one byte so that a partly written stream, or a cleared buffer, shows
    // up in the comparison below.
    std::vector<uint8_t> out = {42};
    std::string error;
    EXPECT_FALSE(WriteStream(g, out, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(out, std::vector<uint8_t>{42}) << c.what << ": output left as it was";
  }
}

TEST(NrbfWriter, NullRunsAndOffsetArraysRoundTrip) {
  Graph g;
  std::vector<Value> items(600, Null{});
  items[0] = "a";
  items[2] = "b";  // a single null between, then 597 nulls
  ArrayObject offset;
  offset.shape = ArrayShape::SingleOffset;
  // Two items with lower bound 5 stand at indexes 5 and 6. The second value, 2 to the power 40,
  // needs more than 32 bits.
  offset.lengths = {2};
  offset.lowerBounds = {5};
  offset.element = TypeInfo::Of(PrimitiveType::Int64);
  offset.items = {int64_t(-1), int64_t(1) << 40};
  // Taking index 3 leaves the long null run at indexes 4 to 599. Those 596 nulls are more than a
  // one-byte count can hold.
  items[3] = g.Add(Object{offset});
  g.root = g.AddArray(TypeInfo::Object(), items);
  std::vector<uint8_t> bytes = Write({g});
  ReadResult back = ReadStream(bytes);
  ASSERT_TRUE(back.ok) << back.error;
  const ArrayObject* array = back.graph.ArrayAt(back.graph.root);
  ASSERT_EQ(array->items.size(), 600u);
  EXPECT_EQ(*back.graph.StringAt(array->items[2]), "b");
  EXPECT_EQ(array->items[1], Value(Null{}));
  EXPECT_EQ(array->items[599], Value(Null{}));
  const ArrayObject* inner = back.graph.ArrayAt(array->items[3]);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->lowerBounds, std::vector<int32_t>{5});
  EXPECT_EQ(inner->items, offset.items);
  // Arrays are held out of line; a copied graph still owns arrays of its own.
  Graph copy = back.graph;
  // Writes through the copy's own object table. If the two graphs shared the array, the next check
  // on the original would see "changed".
  copy.objects[std::get<Ref>(copy.root).index].Array()->items[2] = "changed";
  EXPECT_EQ(*back.graph.StringAt(array->items[2]), "b");
  EXPECT_EQ(*copy.StringAt(copy.ArrayAt(copy.root)->items[2]), "changed");
}

}  // namespace
