/*
 * Round-trips object graphs through the static Serializer and checks both the values and the
 * sharing between objects. The small Persistable structs describe themselves by passing named
 * members to an Archive, and one Persist function serves writing and reading alike. The Serializer
 * keeps its current stream and last error as shared state, so a test runs Write, Serialize and
 * Close before Read and Deserialize, and records come back in the order they went in. Some tests
 * skip that path: they take a record from ToArray and put its bytes in the file themselves.
 */
#include "corvix/serializer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/nrbf/reader.h"

namespace {

using Corvix::Archive;
using Corvix::Persistable;
using Corvix::Serializer;
namespace fs = std::filesystem;

// Objective and Mission refer to each other, and a weak_ptr member may name a type that is still
// incomplete.
struct Mission;

struct Objective : Persistable {
  static constexpr const char* kPersistName = "Corvix.Mission.Objective";
  std::string name;
  int weight = 1;
  float progress = 0;
  std::weak_ptr<Mission> mission;  // the back reference: the mission owns its objectives
  void Persist(Archive& a) override {
    a.Member("name", name);
    a.Member("weight", weight);
    a.Member("progress", progress);
    a.Member("mission", mission);
  }
};

// The gap at 1 makes a value differ from its position in the list, so storing Running as position
// 1 would not bring it back.
enum class State { Idle = 0, Running = 2 };

// Held by value inside a mission.
struct Reward : Persistable {
  static constexpr const char* kPersistName = "Corvix.Mission.Reward";
  int money = 0;
  std::string item;
  void Persist(Archive& a) override {
    a.Member("money", money);
    a.Member("item", item);
  }
};

// Mixes the kinds of member a record can hold: scalars, an enum, times, lists of values, lists of
// pointers, shared pointers and a nested object held by value.
struct Mission : Persistable {
  static constexpr const char* kPersistName = "Corvix.Mission.Mission";
  std::string title;
  State state = State::Idle;
  Engine::Nrbf::DateTime start;
  Engine::Nrbf::TimeSpan limit;
  std::vector<int> counts;
  std::vector<std::string> tags;
  std::vector<std::shared_ptr<Objective>> objectives;
  std::shared_ptr<Objective> main;
  std::shared_ptr<Objective> backup;
  Reward reward;
  std::vector<Reward> bonuses;
  int scratch = -1;  // not persisted
  // A member left out here is neither stored nor touched on reading, so it keeps its initializer.
  // That is why scratch comes back as -1.
  void Persist(Archive& a) override {
    a.Member("title", title);
    a.Member("state", state);
    a.Member("start", start);
    a.Member("limit", limit);
    a.Member("counts", counts);
    a.Member("tags", tags);
    a.Member("objectives", objectives);
    a.Member("main", main);
    a.Member("backup", backup);
    a.Member("reward", reward);
    a.Member("bonuses", bonuses);
  }
};

// The simplest type that can nest without limit; the depth test chains it.
struct Link : Persistable {
  static constexpr const char* kPersistName = "Link";
  std::shared_ptr<Link> next;
  void Persist(Archive& a) override { a.Member("next", next); }
};

// Builds the same graph for the same title on every call. Tests rely on this: they call it again
// to get the expected values, and one compares the bytes of two separate calls. The caller must
// hold the result, because the objectives point back only weakly.
std::shared_ptr<Mission> MakeMission(const std::string& title) {
  auto m = std::make_shared<Mission>();
  m->title = title;
  m->state = State::Running;
  m->start = {637558816890000000, Engine::Nrbf::DateTimeKind::Utc};
  m->limit = {36000000000};
  // Zero and a negative number, and below them a non-ASCII and an empty string, go through the
  // round trip too.
  m->counts = {3, 0, -1};
  m->tags = {"diária", ""};
  // Differs from the default of -1, so a stored scratch would show up after reading.
  m->scratch = 99;
  m->reward.money = 50;
  m->reward.item = "poção";
  // These are copies, two separate values, unlike main and backup, which share one object.
  m->bonuses = {m->reward, m->reward};
  for (const char* name : {"answers", "likes_given"}) {
    auto o = std::make_shared<Objective>();
    o->name = name;
    o->weight = 2;
    // 0.5 is exact in binary, so the tests can compare it with EXPECT_EQ.
    o->progress = 0.5f;
    o->mission = m;
    m->objectives.push_back(o);
  }
  m->main = m->objectives[0];
  m->backup = m->objectives[0];  // the same object twice
  return m;
}

class SerializerTest : public testing::Test {
 protected:
  // Each test gets a folder named after itself, emptied first so that files from an earlier run
  // cannot affect the result.
  void SetUp() override {
    Engine::Logger::SetEcho(false);
    dir_ = fs::path(ZELKORA_BINARY_DIR) / "serializer_test" /
           testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "missions.data").string();
  }
  // The stream outlives the fixture, so a test that stops at a failed ASSERT would otherwise leave
  // its file open for the next one.
  void TearDown() override { Serializer::Close(); }

  fs::path dir_;
  std::string path_;
};

// Writes a count followed by that many missions, three records in all, and reads them back with
// the matching type for each.
TEST_F(SerializerTest, CountThenObjectsComeBackInOrderWithSharedAndBackReferences) {
  ASSERT_TRUE(Serializer::Write(path_));
  ASSERT_TRUE(Serializer::Serialize(2));
  ASSERT_TRUE(Serializer::Serialize(MakeMission("primeira")));
  ASSERT_TRUE(Serializer::Serialize(MakeMission("segunda")));
  ASSERT_TRUE(Serializer::Close());

  ASSERT_TRUE(Serializer::Read(path_));
  ASSERT_EQ(Serializer::Deserialize<int>(), 2);
  for (const char* title : {"primeira", "segunda"}) {
    auto read = Serializer::Deserialize<std::shared_ptr<Mission>>();
    ASSERT_TRUE(read.has_value()) << Serializer::Error();
    // Refers into the object owned by read, so read must stay in scope for the checks below.
    const Mission& m = **read;
    auto expected = MakeMission(title);
    EXPECT_EQ(m.title, title);
    EXPECT_EQ(m.state, State::Running);
    EXPECT_EQ(m.start, expected->start);
    EXPECT_EQ(m.limit, expected->limit);
    EXPECT_EQ(m.counts, expected->counts);
    EXPECT_EQ(m.tags, expected->tags);
    ASSERT_EQ(m.objectives.size(), 2u);
    EXPECT_EQ(m.objectives[1]->name, "likes_given");
    EXPECT_EQ(m.objectives[1]->weight, 2);
    EXPECT_EQ(m.objectives[1]->progress, 0.5f);
    EXPECT_EQ(m.main, m.backup) << "one object referenced twice comes back as one";
    EXPECT_EQ(m.main, m.objectives[0]);
    // Compares addresses: an equal copy of the mission would not do.
    EXPECT_EQ(m.objectives[0]->mission.lock().get(), &m) << "the back reference survives";
    EXPECT_EQ(m.scratch, -1) << "a member not persisted has its default";
    EXPECT_EQ(m.reward.money, 50);
    EXPECT_EQ(m.reward.item, "poção");
    ASSERT_EQ(m.bonuses.size(), 2u);
    EXPECT_EQ(m.bonuses[1].item, "poção");
  }
  EXPECT_FALSE(Serializer::Deserialize<int>().has_value()) << "no fourth record";
}

// Read back, a mission and its objectives point at each other; dropping the mission must free
// the whole graph (a cycle of owning pointers would leak it).
TEST_F(SerializerTest, LoadedBackReferencesResolveAndDoNotKeepTheGraphAlive) {
  // The source mission dies at the end of this statement, so whatever is read later comes from the
  // bytes alone.
  auto bytes = Serializer::ToArray(MakeMission("ciclo"));
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before Read opens it.
  std::ofstream(path_, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_TRUE(Serializer::Read(path_));
  auto read = Serializer::Deserialize<std::shared_ptr<Mission>>();
  ASSERT_TRUE(read.has_value()) << Serializer::Error();
  // Moved, not copied: a second owner left in read would keep the mission alive past the reset
  // below and fail the test.
  std::shared_ptr<Mission> mission = std::move(*read);
  ASSERT_EQ(mission->objectives.size(), 2u);
  for (const auto& objective : mission->objectives)
    EXPECT_EQ(objective->mission.lock(), mission) << objective->name;

  std::weak_ptr<Mission> weakMission = mission;
  // The second objective is owned by the list alone, while the first is also held by main and
  // backup.
  std::weak_ptr<Objective> weakObjective = mission->objectives[1];
  mission.reset();
  EXPECT_TRUE(weakMission.expired()) << "the back references kept the mission alive";
  EXPECT_TRUE(weakObjective.expired());
}

// Weak references in either order before or after the owning one, and one whose object has no
// owner in the record.
struct Board : Persistable {
  static constexpr const char* kPersistName = "Corvix.Mission.Board";
  std::weak_ptr<Mission> watched;  // stored before its owner
  std::shared_ptr<Mission> owned;
  std::weak_ptr<Mission> again;  // after it
  std::weak_ptr<Objective> loose;
  void Persist(Archive& a) override {
    a.Member("watched", watched);
    a.Member("owned", owned);
    a.Member("again", again);
    a.Member("loose", loose);
  }
};

TEST_F(SerializerTest, WeakReferencesPointAtTheOwnedObjectWhereverItIsStored) {
  auto board = std::make_shared<Board>();
  board->owned = MakeMission("quadro");
  // Assigns from right to left: again takes the owned mission, then watched copies that weak
  // reference.
  board->watched = board->again = board->owned;
  // This local keeps the objective alive while the board is written, so loose is a live reference
  // at that moment and not an empty one.
  auto stray = std::make_shared<Objective>();  // owned by nothing in the record
  stray->name = "solta";
  board->loose = stray;
  auto bytes = Serializer::ToArray(board);
  std::ofstream(path_, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_TRUE(Serializer::Read(path_));
  auto read = Serializer::Deserialize<std::shared_ptr<Board>>();
  ASSERT_TRUE(read.has_value()) << Serializer::Error();
  const Board& b = **read;
  ASSERT_NE(b.owned, nullptr);
  EXPECT_EQ(b.owned->title, "quadro");
  EXPECT_EQ(b.watched.lock(), b.owned) << "a weak reference met before its owner";
  EXPECT_EQ(b.again.lock(), b.owned);
  EXPECT_TRUE(b.loose.expired()) << "an object only weakly held is not kept alive";
  EXPECT_FALSE(board->loose.expired()) << "writing leaves the original alone";
}

// Asks for the wrong type three times. A failed read still moves past its record: the second error
// names the mission, not the number 7 again.
TEST_F(SerializerTest, WrongTypeIsAnError) {
  ASSERT_TRUE(Serializer::Write(path_));
  Serializer::Serialize(7);
  Serializer::Serialize(MakeMission("m"));
  Serializer::Serialize(std::string("texto"));
  Serializer::Close();
  ASSERT_TRUE(Serializer::Read(path_));
  EXPECT_FALSE(Serializer::Deserialize<std::shared_ptr<Mission>>().has_value());
  EXPECT_NE(Serializer::Error().find("a value of type Int32 where"), std::string::npos)
      << Serializer::Error();
  EXPECT_FALSE(Serializer::Deserialize<std::shared_ptr<Objective>>().has_value());
  EXPECT_NE(Serializer::Error().find("Corvix.Mission.Mission where Corvix.Mission.Objective"),
            std::string::npos)
      << Serializer::Error();
  // The third record is a string, so a number cannot be read from it either.
  EXPECT_FALSE(Serializer::Deserialize<int>().has_value());
}

// Another program's class of the same name whose member has another type.
struct OtherObjective : Persistable {
  static constexpr const char* kPersistName = "Corvix.Mission.Objective";
  // The class name matches Objective, so the record is accepted as one and the mismatch is found
  // only at this member, a number where Objective has a string.
  int name = 3;
  void Persist(Archive& a) override { a.Member("name", name); }
};

TEST_F(SerializerTest, MemberOfAnotherTypeIsAnError) {
  auto bytes = Serializer::ToArray(std::make_shared<OtherObjective>());
  std::ofstream(path_, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_TRUE(Serializer::Read(path_));
  EXPECT_FALSE(Serializer::Deserialize<std::shared_ptr<Objective>>().has_value());
  EXPECT_NE(Serializer::Error().find("member \"name\" of Corvix.Mission.Objective holds another"),
            std::string::npos)
      << Serializer::Error();
}

// Keeps a stored null apart from a failed read: has_value() tells that a record was read, and the
// pointer inside may still be null.
TEST_F(SerializerTest, NullObjectsAndEmptyListsComeBack) {
  auto m = std::make_shared<Mission>();
  ASSERT_TRUE(Serializer::Write(path_));
  Serializer::Serialize(std::shared_ptr<Mission>());
  Serializer::Serialize(m);
  Serializer::Close();
  ASSERT_TRUE(Serializer::Read(path_));
  auto null = Serializer::Deserialize<std::shared_ptr<Mission>>();
  ASSERT_TRUE(null.has_value()) << Serializer::Error();
  EXPECT_EQ(*null, nullptr);
  auto empty = Serializer::Deserialize<std::shared_ptr<Mission>>();
  ASSERT_TRUE(empty.has_value()) << Serializer::Error();
  EXPECT_TRUE((*empty)->objectives.empty());
  EXPECT_EQ((*empty)->main, nullptr);
}

TEST_F(SerializerTest, ToArrayIsOneSelfContainedRecord) {
  auto bytes = Serializer::ToArray(MakeMission("x"));
  Engine::Nrbf::ReadResult read = Engine::Nrbf::ReadStream(bytes);
  ASSERT_TRUE(read.ok) << read.error;
  // The record ends exactly at the last byte, with nothing trailing.
  EXPECT_EQ(read.end, bytes.size());
  EXPECT_EQ(read.graph.ClassAt(read.graph.root)->layout->name, "Corvix.Mission.Mission");
  // The second call builds new objects at other addresses, so the output must not depend on
  // pointers.
  EXPECT_EQ(Serializer::ToArray(MakeMission("x")), bytes) << "the same graph, the same bytes";
}

// Both failing opens happen while a file is being read. The first names a file that does not
// exist, the second a folder that does not.
TEST_F(SerializerTest, FileErrorsLeaveTheCurrentStreamAsItWas) {
  ASSERT_TRUE(Serializer::Write(path_));
  Serializer::Serialize(1);
  Serializer::Close();
  ASSERT_TRUE(Serializer::Read(path_));
  EXPECT_FALSE(Serializer::Read((dir_ / "missing.data").string()));
  EXPECT_FALSE(Serializer::Write((dir_ / "no/folder/x.data").string()));
  EXPECT_NE(Serializer::Error().find("cannot create"), std::string::npos);
  EXPECT_EQ(Serializer::Deserialize<int>(), 1) << "still reading the first file";
  EXPECT_FALSE(Serializer::Serialize(2)) << "nothing is open for writing";
}

// File size stands in for content here. The mission takes more bytes than the single number, so
// the size grows once Close has put the new file in place; a replacement of equal size would make
// the last check fail.
TEST_F(SerializerTest, PreviousFileSurvivesUntilTheNewOneIsComplete) {
  ASSERT_TRUE(Serializer::Write(path_));
  Serializer::Serialize(1);
  Serializer::Close();
  auto before = fs::file_size(path_);
  ASSERT_TRUE(Serializer::Write(path_));
  Serializer::Serialize(MakeMission("nova"));
  EXPECT_EQ(fs::file_size(path_), before) << "not emptied before the new records are written";
  ASSERT_TRUE(Serializer::Close());
  EXPECT_GT(fs::file_size(path_), before);
}

TEST_F(SerializerTest, DamagedAndHostileFilesAreErrorsNotCrashes) {
  std::ofstream(path_, std::ios::binary) << "garbage that is no record";
  // Opening succeeds even on garbage, because the content is judged only when a record is read.
  ASSERT_TRUE(Serializer::Read(path_));
  EXPECT_FALSE(Serializer::Deserialize<int>().has_value());
  EXPECT_NE(Serializer::Error().find("damaged record"), std::string::npos);

  // A chain far deeper than any real record must stop with an error, not overflow the stack.
  auto head = std::make_shared<Link>();
  auto tail = head;
  // The inner assignment attaches the new link to the old tail, then tail steps onto it. With head
  // this makes 3001 links.
  for (int i = 0; i < 3000; ++i) tail = tail->next = std::make_shared<Link>();
  ASSERT_TRUE(Serializer::Write(path_));
  // Writing accepts this depth; it is the reading below that refuses it.
  ASSERT_TRUE(Serializer::Serialize(head));
  ASSERT_TRUE(Serializer::Close());
  while (head) head = std::move(head->next);  // no recursive destruction
  ASSERT_TRUE(Serializer::Read(path_));
  auto deep = Serializer::Deserialize<std::shared_ptr<Link>>();
  EXPECT_FALSE(deep.has_value());
  EXPECT_NE(Serializer::Error().find("nested too deeply"), std::string::npos);
}

}  // namespace
