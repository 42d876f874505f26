// The usage counts: kept in the data folder, sent only when sending is on, and taken off only
// after the server accepted them.

#include "shell/analytics.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "corvix/requests.h"
#include "engine/storage/data_folder.h"
#include "net/api.h"
#include "support/engine_test.h"
#include "support/fresh_folder.h"
#include "support/stand_in_server.h"

namespace {

using Zelkora::MyAnalithycs;

// Gives each test an empty data folder and a local server whose reply status the test picks. The
// handler records what arrives, so a test compares the requests received with the counts left in
// memory and on disk.
class AnalyticsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = TestSupport::TestFolder("analytics_test");
    Engine::DataFolder::SetPath(dir_.string());
    MyAnalithycs::ResetForTests();
    Corvix::WebRequest::ResetDefaults();
    // The handler runs on a server thread while the test thread reads the list, so both sides take
    // mutex_. Event name and counts are joined with one space into a single string to compare.
    server_.server.Post(
        "/api/v03/analytics/event", [this](const httplib::Request& req, httplib::Response& res) {
          std::lock_guard lock(mutex_);
          bodies_.push_back(req.get_param_value("event") + " " + req.get_param_value("data"));
          res.status = status_;
          res.set_content(R"({"error_code":0})", "application/json");
        });
    ASSERT_TRUE(server_.Start());
    // The address can be built only after Start has succeeded.
    Zelkora::ApiZelkora::apiUrl = server_.Url("/api/v03/");
  }
  void TearDown() override {
    // The server stops first because its handler uses members of this fixture; the folder goes
    // last, once nothing writes to it.
    server_.Stop();
    MyAnalithycs::ResetForTests();
    Corvix::WebRequest::ResetDefaults();
    EngineTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  // Runs one whole sending round, pumping frames until the routine ends, so the checks that follow
  // see its final state.
  void SendAll() {
    Engine::Routine all = Engine::Routines::Start(nullptr, MyAnalithycs::SendAllData());
    ASSERT_TRUE(RunUntil([&] { return all.IsDone(); }));
  }
  std::vector<std::string> Bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  // A file that does not exist reads as an empty string.
  std::string Stored() const {
    std::ifstream in(dir_ / MyAnalithycs::kFileName);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
  TestSupport::StandInServer server_;
  std::mutex mutex_;
  std::vector<std::string> bodies_;
  int status_ = 200;
};

TEST_F(AnalyticsTest, CountsAreKeptInTheDataFolderAndReadBackAtTheNextStart) {
  MyAnalithycs::Event(MyAnalithycs::Screens::Batalha);
  MyAnalithycs::Event(MyAnalithycs::Screens::Batalha);
  MyAnalithycs::Event("bgm");
  MyAnalithycs::ProfileScreen("Medalhas");  // a page not listed at first starts at 1
  EXPECT_NE(
      Stored().find(R"({"counts":{"Batalha":2},"event":"Screen Views","group":"mainScreens"})"),
      std::string::npos)
      << Stored();

  // Drops the counts in memory but not the file, as a restart would, so the values below can come
  // only from Load.
  MyAnalithycs::ResetForTests();
  MyAnalithycs::Load();
  EXPECT_EQ(MyAnalithycs::mainScreens["Batalha"], 2);
  EXPECT_EQ(MyAnalithycs::optionsBtn["bgm"], 1);
  EXPECT_EQ(MyAnalithycs::profilePages["Medalhas"], 1);
  EXPECT_EQ(MyAnalithycs::profilePages["Perfil"], 0);
}

TEST_F(AnalyticsTest, DamagedLinesAreSkippedAndTheRestIsRead) {
  // The temporary stream closes at the end of the statement, so the text is on disk before Load
  // reads it.
  std::ofstream(dir_ / MyAnalithycs::kFileName)
      << "not json\n"
      << R"({"group":"optionsBtn","counts":{"sfx":3,"info":"x"}})"
      << "\n"
      << R"({"group":"elsewhere","counts":{"a":1}})"
      << "\n";
  MyAnalithycs::Load();
  // Comparing the whole map shows that the non-numeric "info" left no entry, while "sfx" from the
  // same line was kept.
  EXPECT_EQ(MyAnalithycs::optionsBtn, (MyAnalithycs::Counts{{"sfx", 3}}));
}

TEST_F(AnalyticsTest, NothingLeavesTheDeviceWhileSendingIsOff) {
  MyAnalithycs::Event(MyAnalithycs::Screens::Batalha);
  SendAll();
  MyAnalithycs::Event(MyAnalithycs::Screens::Batalha);
  EXPECT_TRUE(Bodies().empty());
  EXPECT_EQ(MyAnalithycs::mainScreens["Batalha"], 2);
}

TEST_F(AnalyticsTest, AcceptedCountsAreZeroedAndASecondSendHasNothingToSend) {
  MyAnalithycs::sendData = true;
  MyAnalithycs::Event(MyAnalithycs::Screens::Batalha);
  MyAnalithycs::Event(MyAnalithycs::Screens::Batalha);
  SendAll();
  ASSERT_EQ(Bodies().size(), 1u);  // the groups with nothing counted are not sent
  EXPECT_EQ(Bodies()[0], R"(Screen Views {"Batalha":2})");
  EXPECT_EQ(MyAnalithycs::mainScreens["Batalha"], 0);
  // The zero is written to the file too; otherwise a restart would bring the sent counts back and
  // send them twice.
  EXPECT_NE(Stored().find(R"("counts":{"Batalha":0})"), std::string::npos);
  SendAll();
  EXPECT_EQ(Bodies().size(), 1u);
}

TEST_F(AnalyticsTest, CountsTheServerRefusedStayForTheNextSend) {
  MyAnalithycs::sendData = true;
  MyAnalithycs::Event("logout");
  MyAnalithycs::ProfileScreen("Ranking");
  status_ = 500;
  SendAll();
  // Two groups have counts, yet only one request arrives: after the 500 the second group is not
  // tried.
  EXPECT_EQ(Bodies().size(), 1u);  // the first refusal stops the round
  EXPECT_EQ(MyAnalithycs::optionsBtn["logout"], 1);
  EXPECT_EQ(MyAnalithycs::profilePages["Ranking"], 1);

  status_ = 200;
  SendAll();
  // The refused request was recorded as well, so one from the first round and two from this one
  // make three.
  ASSERT_EQ(Bodies().size(), 3u);
  EXPECT_EQ(Bodies()[1], R"(Button Press {"logout":1})");
  EXPECT_EQ(Bodies()[2].rfind("Screen Views ", 0), 0u);
  EXPECT_NE(Bodies()[2].find(R"("Ranking":1)"), std::string::npos);
  EXPECT_EQ(MyAnalithycs::optionsBtn["logout"], 0);
  EXPECT_EQ(MyAnalithycs::profilePages["Ranking"], 0);
}

}  // namespace
