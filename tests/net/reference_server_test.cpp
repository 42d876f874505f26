/*
 * Runs the client's API calls against a reference server started for each test and checks the
 * records parsed from its replies. The fixture starts the server on top of the engine set up by
 * NetTest and points the client at it. One test follows a guest from creation to settings, the
 * other sends a bad token.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "net/api.h"
#include "net/web_server.h"
#include "support/fresh_folder.h"
#include "support/reference_server.h"
#include "tests/net/net_fixture.h"

namespace {

using Zelkora::ApiZelkora;
using namespace std::chrono_literals;

// The client's records against the reference server's replies, on a fresh database.
class ReferenceServer : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    ASSERT_TRUE(server_.Start((TestSupport::TestFolder("net_test") / "server.db").string()));
    // Comes after Start, whose failed ASSERT would leave SetUp before this line.
    ApiZelkora::apiUrl = server_.Address();
  }
  void TearDown() override {
    server_.Stop();
    NetTest::TearDown();
  }
  TestSupport::ReferenceServer server_;
};

TEST_F(ReferenceServer, GuestSignsInAndReadsAccountSubjectsAndSettings) {
  auto guest = Sent(ApiZelkora::CreateGuest("Visitante"));
  ASSERT_TRUE(guest->result);
  ASSERT_TRUE(guest->NoError()) << guest->error();
  EXPECT_FALSE(guest->result->token.empty());
  // The login check below compares ids with this guest, so its token has to be set first.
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

  // This hands back a routine, not a request, so Sent cannot wait for it.
  Engine::Routine settings = Zelkora::WebServer::DownloadSettings(true);
  ASSERT_TRUE(RunUntil([&] { return settings.IsDone(); }));
  EXPECT_FALSE(Zelkora::WebServer::version.empty());
  EXPECT_FALSE(Zelkora::WebServer::version_required.empty());
  EXPECT_TRUE(popups_.empty());
}

TEST_F(ReferenceServer, ARejectedTokenIsAnApplicationErrorWithTheServersMessage) {
  ApiZelkora::Auth("not-a-token");
  auto login = Sent(ApiZelkora::LoginInfo());
  // The exchange itself succeeds; the refusal shows only in the reply's error code.
  EXPECT_TRUE(login->Suceed());
  EXPECT_FALSE(login->NoError());
  EXPECT_EQ(login->error_code(), 2);
  // Fatal, because indexing an empty vector below would be undefined.
  ASSERT_EQ(popups_.size(), 1u);
  EXPECT_EQ(popups_[0], "Sessão expirada. Entre novamente.");
}

}  // namespace
