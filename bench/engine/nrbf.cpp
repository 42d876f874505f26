// Save and load of 100 user records shaped like the known-accounts file (about 50 KB), and the
// reader's throughput on a large file.

#include <benchmark/benchmark.h>

#include "engine/nrbf/lists.h"
#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"

namespace {

using namespace Engine::Nrbf;

const std::string kLib = "Assembly-Game, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Returns a shared pointer so that all objects of a class can use one layout instead of a copy
// each.
std::shared_ptr<ClassLayout> Layout(std::string name, std::vector<MemberInfo> members) {
  auto layout = std::make_shared<ClassLayout>();
  layout->name = std::move(name);
  layout->library = kLib;
  layout->members = std::move(members);
  return layout;
}

// About forty scalar fields, an avatar, an inventory and a list of elements per record.
Graph Users(int count) {
  Graph g;
  ListBuilder lists(g);
  using P = PrimitiveType;
  std::vector<MemberInfo> fields;
  // The order of these groups is a contract: the loop over the records pushes its values in the
  // same order, with 17 integers, 5 booleans, 17 strings, 3 dates, 2 time spans and 3 objects, 47
  // in all. A field added here needs its value at the same place there.
  for (const char* name : {"id", "experience", "magic_power", "combo", "health", "money", "role_id",
                           "combo_times", "combo_max", "king_times", "answers", "right", "wrong",
                           "likes", "likes_given", "max_health", "level"}) {
    fields.push_back({name, TypeInfo::Of(P::Int32)});
  }
  for (const char* name : {"is_king", "verified", "in_quiz", "is_guest", "underaged"}) {
    fields.push_back({name, TypeInfo::Of(P::Boolean)});
  }
  for (const char* name :
       {"username", "nickname", "name", "email", "guardian_email", "phone_number", "avatar_json",
        "avatar_parts", "avatar_colors", "unlocked_elements", "mission_board", "health_date",
        "mission_daily", "hunt_time", "max_hunt_time", "hunt_date", "apiToken"}) {
    fields.push_back({name, TypeInfo::String()});
  }
  for (const char* name : {"healthChanged", "dailyMissionDate", "huntDate"}) {
    fields.push_back({name, TypeInfo::Of(P::DateTime)});
  }
  for (const char* name : {"huntTime", "maxHuntTime"}) {
    fields.push_back({name, TypeInfo::Of(P::TimeSpan)});
  }
  // The same ListType gives a field its declared type name and later builds the list stored in it,
  // so the two agree.
  ListType ints = ListType::OfPrimitive(P::Int32);
  ListType floats = ListType::OfPrimitive(P::Single);
  fields.push_back({"elements", TypeInfo::System(ints.name)});
  fields.push_back({"avatar", TypeInfo::Class("Zelkora.AvatarSet", kLib)});
  fields.push_back({"inventory", TypeInfo::Class("Corvix.Inventory.BagInventory`1", kLib)});
  // The three layouts are made once, outside the loop, and shared by every record.
  auto user = Layout("Zelkora.UserInfo", fields);
  auto avatar = Layout("Zelkora.AvatarSet", {{"parts", TypeInfo::System(ints.name)},
                                             {"colors", TypeInfo::System(floats.name)}});
  auto bag = Layout("Corvix.Inventory.BagInventory`1", {{"capacity", TypeInfo::Of(P::Single)},
                                                        {"items", TypeInfo::System(ints.name)}});
  std::vector<Value> records;
  for (int u = 0; u < count; ++u) {
    std::vector<Value> values;
    // The 17 must equal the number of integer names above. Record 3 gets 300 to 316, so records do
    // not repeat each other's numbers.
    for (int i = 0; i < 17; ++i) values.push_back(int32_t(u * 100 + i));
    for (int i = 0; i < 5; ++i) values.push_back(i % 2 == 0);
    // Walks the field list itself, so the strings follow its order and number without a count to
    // maintain.
    for (const auto& f : fields) {
      if (f.type.binaryType == BinaryType::String) {
        // Three letters and the record's number: username in record 7 becomes "use7". Names with
        // the same beginning, such as hunt_time and hunt_date, get equal text.
        values.push_back(f.name.substr(0, 3) + std::to_string(u));
      }
    }
    // Adding u makes the dates differ between records; the three within one record are equal.
    for (int i = 0; i < 3; ++i)
      values.push_back(DateTime{637558816890000000 + u, DateTimeKind::Local});
    for (int i = 0; i < 2; ++i) values.push_back(TimeSpan{36000000000});
    values.push_back(lists.Add(ints, {int32_t(1), int32_t(2), int32_t(4)}));
    std::vector<Value> parts, colors;
    for (int i = 0; i < 8; ++i) parts.push_back(int32_t(i));
    // Three colour values for each of the eight parts, rising evenly from 0 to just under 1: i =
    // 12 gives 0.5.
    for (int i = 0; i < 24; ++i) colors.push_back(float(i) / 24);
    // The inner lists are added first, because AddClass takes the finished values of the members
    // in layout order: parts, then colors.
    values.push_back(g.AddClass(avatar, {lists.Add(ints, parts), lists.Add(floats, colors)}));
    values.push_back(g.AddClass(bag, {3.4e38f, lists.Add(ints, {int32_t(7), int32_t(7)})}));
    // Moves the values out; the vector is declared anew for the next record.
    records.push_back(g.AddClass(user, std::move(values)));
  }
  // The list of all records is the root, and it can be built only once every record has been
  // added.
  g.root = lists.Add(ListType::OfClass("Zelkora.UserInfo", kLib), std::move(records));
  return g;
}

std::vector<uint8_t> Encode(const Graph& g) {
  std::vector<uint8_t> bytes;
  WriteStream(g, bytes);
  return bytes;
}

void BM_SaveUsers(benchmark::State& state) {
  Graph g = Users(100);
  // Encoded once outside the timing to learn the size. Reserving it below keeps regrowth of the
  // buffer out of the measurement, though one allocation per save remains in it.
  size_t size = Encode(g).size();
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    WriteStream(g, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["file_bytes"] = double(size);
  // Total bytes over all iterations, from which the library reports a rate per second.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_SaveUsers)->Unit(benchmark::kMicrosecond);

// 100 user records (the device's account file) and 5,000 (a large file, for throughput).
void BM_LoadUsers(benchmark::State& state) {
  // The argument is the record count given by Arg. The graph is a temporary, so only its bytes
  // remain while the reader is timed.
  std::vector<uint8_t> bytes = Encode(Users(int(state.range(0))));
  for (auto _ : state) {
    // The result dies at the end of each iteration, so freeing the graph is part of the measured
    // time.
    ReadResult result = ReadStream(bytes);
    if (!result.ok) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(result.graph.objects.data());
  }
  state.counters["file_bytes"] = double(bytes.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LoadUsers)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The known-accounts file as the client reads it: a small stream (the format's version) and
// the stream of 100 records after it, read as two streams.
void BM_LoadAccountsFile(benchmark::State& state) {
  Graph version;
  // The whole first stream is one string as its root.
  version.root = version.AddString("1");
  std::vector<uint8_t> bytes = Encode(version);
  std::vector<uint8_t> users = Encode(Users(100));
  // The version must come first, as the streams are read in order; the 2 passed to ReadStreams is
  // the number joined here.
  bytes.insert(bytes.end(), users.begin(), users.end());
  for (auto _ : state) {
    std::vector<Graph> streams;
    std::string error = ReadStreams(bytes, 2, streams);
    if (!error.empty()) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(streams.data());
  }
  state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadAccountsFile)->Unit(benchmark::kMicrosecond);

}  // namespace
