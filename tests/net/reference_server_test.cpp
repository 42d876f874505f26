#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "net/api.h"
#include "net/web_server.h"
#include "server/server.h"
#include "tests/engine/engine_fixture.h"

namespace {

using Zelkora::ApiZelkora;
using namespace std::chrono_literals;

// The client's records against the reference server's replies, on a fresh database.
class ReferenceServer : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Corvix::WebRequest::ResetDefaults();
    ApiZelkora::Logout();
    ApiZelkora::Popup = [this](const std::string& text) {
      popups_.push_back(text);
      return Engine::Routines::Start(nullptr, Done());
    };
    db_ = std::filesystem::temp_directory_path() /
          ("zelkora-net-test-" + std::to_string(::getpid()) + ".db");
    Server::ServerOptions options;
    options.db_path = db_.string();
    ASSERT_GT(server_.Start(options), 0);
    ApiZelkora::apiUrl = server_.Address();
  }
  void TearDown() override {
    server_.Stop();
    std::filesystem::remove(db_);
    EngineTest::TearDown();
    ApiZelkora::Logout();
    ApiZelkora::Popup = {};
  }
  static Engine::Routine Done() { co_return; }
  static bool RunUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Engine::Loop::Step(1.0 / 60);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  template <class R>
  std::shared_ptr<R> Sent(std::shared_ptr<R> request) {
    Engine::Routine handle = request->Send(true, 0);
    EXPECT_TRUE(RunUntil([&] { return handle.IsDone(); }));
    return request;
  }

  Server::GameServer server_;
  std::filesystem::path db_;
  std::vector<std::string> popups_;
};

TEST_F(ReferenceServer, GuestSignsInAndReadsAccountSubjectsAndSettings) {
  auto guest = Sent(ApiZelkora::CreateGuest("Visitante"));
  ASSERT_TRUE(guest->result);
  ASSERT_TRUE(guest->NoError()) << guest->error();
  EXPECT_FALSE(guest->result->token.empty());
  ApiZelkora::Auth(guest->result->token);

  auto login = Sent(ApiZelkora::LoginInfo());
  ASSERT_TRUE(login->NoError()) << login->error();
  EXPECT_EQ(login->result->info.id, guest->result->id);
  EXPECT_TRUE(login->result->info.is_guest);

  auto details = Sent(ApiZelkora::GetUserDetails());
  ASSERT_TRUE(details->NoError()) << details->error();
  Zelkora::UserInfo overlay = login->result->info;
  overlay.nickname = "kept unless sent";
  details->JsonOverwrite(overlay);
  EXPECT_EQ(overlay.id, guest->result->id);

  auto subjects = Sent(ApiZelkora::QuizAvailable());
  EXPECT_TRUE(subjects->NoError()) << subjects->error();

  Engine::Routine settings = Zelkora::WebServer::DownloadSettings(true);
  ASSERT_TRUE(RunUntil([&] { return settings.IsDone(); }));
  EXPECT_FALSE(Zelkora::WebServer::version.empty());
  EXPECT_FALSE(Zelkora::WebServer::version_required.empty());
  EXPECT_TRUE(popups_.empty());
}

TEST_F(ReferenceServer, ARejectedTokenEndsTheRequestWithoutRetrying) {
  ApiZelkora::Auth("not-a-token");
  auto login = Sent(ApiZelkora::LoginInfo());
  EXPECT_FALSE(login->Suceed());
  EXPECT_FALSE(login->NoError());
  EXPECT_EQ(popups_.size(), 1u);
}

}  // namespace
