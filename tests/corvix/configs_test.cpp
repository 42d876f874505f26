/*
 * Exercises the Configs store: typed access by key, saving to a file in the data folder and
 * loading it again. A file written by .NET serves as the reference in both directions, compared
 * byte for byte on saving and value by value on loading. The store is static, so the fixture
 * empties it before each test, and the modified flag decides whether Save writes at all. Files
 * that cannot be read are moved aside and leave an empty store.
 */
#include "corvix/configs.h"

#include <filesystem>
#include <fstream>

#include "corvix_storage_fixture.h"
#include "engine/storage/data_folder.h"
#include "support/log_capture.h"

namespace {

using Corvix::ConfigDateTime;
using Corvix::Configs;
using Corvix::ConfigValue;
namespace fs = std::filesystem;

// Adds a cleared store to the fresh folder; the values are static and would otherwise carry over
// from the test before.
class ConfigsTest : public CorvixTest::FreshStorage {
 protected:
  void SetUp() override {
    FreshStorage::SetUp();
    Configs::Clear();
  }
  std::string File(const std::string& name) { return Engine::DataFolder::File(name); }
  std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  std::vector<uint8_t> DotNetFile() {
    return Bytes(std::string(ZELKORA_SOURCE_DIR) + "/tests/data/nrbf/configs.bin");
  }
  void Install(const std::vector<uint8_t>& bytes) {
    std::ofstream(File(Configs::kFileName), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
};

// Has to equal the date inside configs.bin, since both the save and the load test compare against
// it.
const ConfigDateTime kWhen{637558816890000000, Engine::Nrbf::DateTimeKind::Unspecified};

TEST_F(ConfigsTest, MissingKeysReadAsDefaultsAndWrongTypesAreErrors) {
  EXPECT_EQ(Configs::I["x"], 0);
  EXPECT_EQ(Configs::S["x"].Get(), "");
  EXPECT_EQ(Configs::F["x"], 0.0f);
  EXPECT_FALSE(Configs::B["x"]);
  EXPECT_EQ(Configs::D["x"].Get(), ConfigDateTime{});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Configs::O["x"].Get()));
  // Written through F and then read through I, so the key exists but holds another type; unlike a
  // missing key, this logs an error.
  Configs::F["ratio"] = 0.5f;
  TestSupport::LogCapture log;
  EXPECT_EQ(Configs::I["ratio"], 0);
  log.Stop();
  const auto errors = log.Messages(Engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"ratio\" does not hold a int"), std::string::npos) << errors[0];
  EXPECT_EQ(std::get<float>(Configs::O["ratio"].Get()), 0.5f);
}

TEST_F(ConfigsTest, SavesTheTwoRecordLayoutExactlyAsDotNetWritesIt) {
  // The order of these writes matters: the values are kept in insertion order, and the saved bytes
  // are compared with a file that starts with guest_nick.
  Configs::S["guest_nick"] = "Zé";
  Configs::I["count"] = 42;
  Configs::F["ratio"] = 0.25f;
  Configs::B["on"] = true;
  Configs::D["when"] = kWhen;
  ASSERT_TRUE(Configs::Save(Configs::kFileName));
  EXPECT_FALSE(Configs::modified);
  EXPECT_EQ(Bytes(File(Configs::kFileName)), DotNetFile());
}

TEST_F(ConfigsTest, LoadsAFileWrittenByDotNet) {
  Install(DotNetFile());
  Configs::I["stale"] = 1;
  // Reset so that the check after Load proves that Load itself sets the flag.
  Configs::modified = false;
  ASSERT_TRUE(Configs::Load(Configs::kFileName));
  EXPECT_TRUE(Configs::modified);
  EXPECT_EQ(Configs::S["guest_nick"].Get(), "Zé");
  EXPECT_EQ(Configs::I["count"], 42);
  EXPECT_EQ(Configs::F["ratio"], 0.25f);
  EXPECT_TRUE(Configs::B["on"]);
  EXPECT_EQ(Configs::D["when"].Get(), kWhen);
  EXPECT_EQ(Configs::Find("stale"), nullptr) << "Load replaces the values";
  ASSERT_EQ(Configs::values.size(), 5u);
  EXPECT_EQ(Configs::values[0].first, "guest_nick");
}

TEST_F(ConfigsTest, GuestNickSurvivesARestart) {
  Configs::S["guest_nick"] = "Coruja Veloz";
  ASSERT_TRUE(Configs::Save(Configs::kFileName));
  Configs::Clear();  // what a new run starts with
  ASSERT_TRUE(Configs::Load(Configs::kFileName));
  EXPECT_EQ(Configs::S["guest_nick"].Get(), "Coruja Veloz");
}

TEST_F(ConfigsTest, SaveWithoutChangesDoesNothing) {
  Configs::I["a"] = 1;
  ASSERT_TRUE(Configs::Save(Configs::kFileName));
  // With the file gone, a Save that wrote anyway would create it again and be noticed.
  fs::remove(File(Configs::kFileName));
  ASSERT_TRUE(Configs::Save(Configs::kFileName));
  EXPECT_FALSE(fs::exists(File(Configs::kFileName)));
  // The value is the same as before, yet the assignment alone is enough to make the next Save
  // write.
  Configs::I["a"] = 1;  // any write marks the store modified
  ASSERT_TRUE(Configs::Save(Configs::kFileName));
  EXPECT_TRUE(fs::exists(File(Configs::kFileName)));
}

TEST_F(ConfigsTest, MissingFileLeavesTheStoreAndEmptyFileEmptiesIt) {
  Configs::I["kept"] = 3;
  // An absent file counts as success and changes nothing, unlike the existing but empty file
  // below, which clears the store.
  ASSERT_TRUE(Configs::Load("absent.conf"));
  EXPECT_EQ(Configs::I["kept"], 3);
  std::ofstream(File("empty.conf")).flush();
  ASSERT_TRUE(Configs::Load("empty.conf"));
  EXPECT_TRUE(Configs::values.empty());
}

TEST_F(ConfigsTest, DamagedOrHostileFilesAreSetAsideAndTheStoreStartsEmpty) {
  std::vector<uint8_t> good = DotNetFile();
  std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
  std::vector<uint8_t> duplicate = good;
  // Rename the key "count" to "ratio": the same key twice.
  std::string bytes(duplicate.begin(), duplicate.end());
  // Both names have five letters, so the length stored before the string stays right and only the
  // duplicate key is wrong.
  bytes.replace(bytes.find("count"), 5, "ratio");
  duplicate.assign(bytes.begin(), bytes.end());
  std::vector<uint8_t> keysOnly(good.begin(), good.begin() + 0x66);
  for (const auto& [what, content, error] :
       {std::tuple{"truncated", truncated, "truncated"},
        std::tuple{"duplicate key", duplicate, "duplicate key \"ratio\""},
        std::tuple{"one record only", keysOnly, "truncated"},
        std::tuple{"not a stream", std::vector<uint8_t>(50, 0xEE), "no stream header"}}) {
    SCOPED_TRACE(what);
    Install(content);
    TestSupport::LogCapture log;
    // Put in before each load so that the empty store afterwards shows that a failed load drops
    // old values too.
    Configs::I["before"] = 1;
    EXPECT_FALSE(Configs::Load(Configs::kFileName));
    log.Stop();
    const auto errors = log.Messages(Engine::LogType::Error);
    EXPECT_TRUE(Configs::values.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(error), std::string::npos) << errors[0];
    // The bad file is renamed, not copied, so the next load does not meet it again.
    EXPECT_FALSE(fs::exists(File(Configs::kFileName)));
    std::string aside = File(Configs::kFileName) + ".damaged-1";
    EXPECT_EQ(Bytes(aside), content) << "the damaged file is kept as it was";
    // Removed so that the next round can expect the suffix 1 again.
    fs::remove(aside);
  }
}

TEST_F(ConfigsTest, FileNamesThatLeaveTheDataFolderAreRefused) {
  Configs::I["a"] = 1;
  EXPECT_FALSE(Configs::Save("../outside.conf"));
  // The refused Save keeps the flag set, so the change still counts as unsaved.
  EXPECT_TRUE(Configs::modified);
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "outside.conf"));
}

}  // namespace
