// The real peer: .NET's BinaryFormatter under mono loads what we write and writes it back
// byte for byte. Skipped (with the reason) where mono is not installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/nrbf/writer.h"
#include "nrbf_test_util.h"

namespace {

using namespace Engine::Nrbf;
namespace fs = std::filesystem;
using NrbfTest::kLib;
using NrbfTest::Layout;

// True only when the shell ran the command and it exited with 0, so a chain joined with && counts
// as one success or failure.
bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string, so a
// missing log does not hide the failure that wanted to print it.
std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Converting char to uint8_t keeps bytes above 0x7F intact even where char is signed.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::string text = ReadText(path);
  return {text.begin(), text.end()};
}

class MonoPeer : public testing::Test {
 protected:
  // GTEST_SKIP in SetUp also keeps the test body from running, so the tests can take both tools
  // for granted.
  void SetUp() override {
    if (!Shell("command -v mono >/dev/null 2>&1 && command -v mcs >/dev/null 2>&1")) {
      GTEST_SKIP() << "mono or mcs is not installed (Debian package mono-mcs): the check "
                      "against .NET's BinaryFormatter does not run here";
    }
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // Each test has its own folder, emptied first, so output left by an earlier run cannot satisfy
    // a comparison.
    dir_ = fs::path(ZELKORA_BINARY_DIR) / "nrbf_mono" / test->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  // Builds make_fixtures.cs with the given entry point into the test's folder.
  void Build(const std::string& entry) {
    // Both sources are compiled together, and -main chooses which class starts the program. The
    // compiler's messages go to a log that is printed if the build fails.
    std::string src = std::string(ZELKORA_SOURCE_DIR) + "/tests/data/nrbf/";
    ASSERT_TRUE(Shell("mcs -nologo -out:" + (dir_ / "make_fixtures.exe").string() +
                      " -main:Fixtures." + entry + " " + src + "make_fixtures.cs " + src +
                      "roundtrip.cs > " + (dir_ / "mcs.log").string() + " 2>&1"))
        << ReadText(dir_ / "mcs.log");
  }

  fs::path dir_;
};

// Builds one object with a member for each primitive type used here, two strings and an enum.
// Values are matched to the layout by position, so a member added to one list needs its value at
// the same place in the other.
Graph Primitives() {
  // An enum is stored as an object of its own whose member value__ holds the number; the 0 given
  // below is printed as Calm by the .NET side.
  auto mood = Layout("Fixtures.Mood", {{"value__", TypeInfo::Of(PrimitiveType::Int32)}});
  auto t = [](PrimitiveType p) { return TypeInfo::Of(p); };
  using P = PrimitiveType;
  auto layout =
      Layout("Fixtures.AllPrimitives", {{"flag", t(P::Boolean)},
                                        {"b", t(P::Byte)},
                                        {"sb", t(P::SByte)},
                                        {"c", t(P::Char)},
                                        {"s", t(P::Int16)},
                                        {"us", t(P::UInt16)},
                                        {"i", t(P::Int32)},
                                        {"ui", t(P::UInt32)},
                                        {"l", t(P::Int64)},
                                        {"ul", t(P::UInt64)},
                                        {"f", t(P::Single)},
                                        {"d", t(P::Double)},
                                        {"m", t(P::Decimal)},
                                        {"utc", t(P::DateTime)},
                                        {"unspecified", t(P::DateTime)},
                                        {"span", t(P::TimeSpan)},
                                        {"text", TypeInfo::String()},
                                        {"none", TypeInfo::String()},
                                        {"mood", TypeInfo::Class("Fixtures.Mood", kLib)}});
  Graph g;
  g.root = g.AddClass(
      layout, {false, uint8_t(1), int8_t(-1), Char{0x20AC}, int16_t(-2), uint16_t(2), int32_t(-3),
               uint32_t(3), int64_t(-4), uint64_t(4), -0.125f, 1e300, Decimal{"-0.5"},
               DateTime{637394012550000000, DateTimeKind::Utc},
               DateTime{3155378975999999999, DateTimeKind::Unspecified}, TimeSpan{-10000000},
               "ação ✓", "não nulo", g.AddClass(mood, {int32_t(0)}, true)});
  return g;
}

// A root whose left node points back to it and shares the root's right node. References exist only
// after AddClass, so the root starts with nulls and is patched once the nodes it needs are there.
Graph Cycle() {
  Graph g;
  auto node = NrbfTest::NodeLayout();
  Ref root = g.AddClass(node, {"raiz", Null{}, Null{}});
  Ref shared = g.AddClass(node, {"comum", Null{}, Null{}});
  Ref left = g.AddClass(node, {"esquerda", shared, root});
  g.ClassAt(root)->values[1] = left;
  g.ClassAt(root)->values[2] = shared;
  g.root = root;
  return g;
}

TEST_F(MonoPeer, LoadsWhatWeWriteAndWritesTheSameBytes) {
  Build("RoundTrip");
  // A bare integer root covers a stream that holds no class of ours; the .NET side prints it as
  // -1.
  Graph index;
  index.root = int32_t(-1);
  // The four graphs are appended to one buffer, so the peer must also find where each stream ends.
  std::vector<uint8_t> ours;
  for (const Graph& g : {index, NrbfTest::ProfilesGraph(), Primitives(), Cycle()}) {
    std::string error;
    ASSERT_TRUE(WriteStream(g, ours, &error)) << error;
  }
  // The temporary stream closes at the end of this statement, so the file is complete before mono
  // opens it.
  std::ofstream(dir_ / "ours.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(ours.data()), std::streamsize(ours.size()));
  ASSERT_TRUE(Shell("cd " + dir_.string() + " && mono make_fixtures.exe ours.bin theirs.bin > " +
                    "dump.txt 2>&1"))
      << ReadText(dir_ / "dump.txt");
  // Equal bytes alone would not show that the values were understood, so the peer's printed view
  // of each graph is checked as well.
  std::string dump = ReadText(dir_ / "dump.txt");
  for (const char* expected :
       {"-1\n",
        "Profile{id=7, email=\"ana@escola.br\", is_guest=false, ratio=0.5, "
        "when=2022-03-04 05:06:07 Utc, hunt=01:30:00, mood=Angry, elements=[1, 4], "
        "friends=[Node(gato)], best=Node(gato)}",
        "AllPrimitives{flag=false, b=1, sb=-1, c=€, s=-2, us=2, i=-3, ui=3, l=-4, ul=4, "
        "f=-0.125, d=1E+300, m=-0.5, utc=2020-10-27 13:14:15 Utc, "
        "unspecified=9999-12-31 23:59:59 Unspecified, span=-00:00:01, text=\"ação ✓\", "
        "none=\"não nulo\", mood=Calm}",
        "Node(raiz)\nshared=True cycle=True"}) {
    EXPECT_NE(dump.find(expected), std::string::npos) << "missing: " << expected << "\n" << dump;
  }
  EXPECT_EQ(ReadBytes(dir_ / "theirs.bin"), ours) << "BinaryFormatter writes other bytes";
}

TEST_F(MonoPeer, StoredFixturesAreWhatThisRuntimeWrites) {
  // This entry point writes the fixtures anew into the test's folder, where they are compared with
  // the stored ones.
  Build("Program");
  ASSERT_TRUE(Shell("cd " + dir_.string() + " && mono make_fixtures.exe . > run.log 2>&1"))
      << ReadText(dir_ / "run.log");
  for (const char* name : {"primitives.bin", "arrays.bin", "graph.bin", "configs.bin",
                           "sequence.bin", "untyped.bin", "profiles.bin", "untyped_system.bin"}) {
    // EXPECT rather than ASSERT lets one run name each fixture that differs.
    EXPECT_EQ(ReadBytes(dir_ / name), NrbfTest::Fixture(name)) << name;
  }
}

}  // namespace
