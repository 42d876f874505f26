/*
 * Runs the account service against the reference server, from sign-in and account fetch to saving
 * the avatar and logging out. Typically SignIn obtains a token, the test copies it into
 * UserInfo::User, and FetchAccountInfo then fills that user, the saved accounts and the subject
 * list and raises UserReady. The requests are routines, so a test waits with Finish before it
 * reads the shared state. Popup texts collect in popups_.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "accounts/account_service.h"
#include "avatar/avatar.h"
#include "avatar/avatar_save.h"
#include "shell/sign_out.h"
#include "support/log_capture.h"
#include "tests/accounts/accounts_fixture.h"

namespace {

using Zelkora::ApiZelkora;
using Zelkora::UserData;
using Zelkora::UserInfo;
namespace WebServer = Zelkora::WebServer;

using Service = WithServer;

TEST_F(Service, FetchAccountInfoSignsTheAccountInAndStoresIt) {
  UserInfo::User.apiToken = SignIn("aluno01@escola.demo", "aluno123");
  ASSERT_FALSE(UserInfo::User.apiToken.empty());
  ASSERT_TRUE(Finish(WebServer::FetchAccountInfo()));
  EXPECT_TRUE(WebServer::UserReady);
  EXPECT_EQ(UserInfo::User.email, "aluno01@escola.demo");
  EXPECT_EQ(UserInfo::User.nickname, "Aninha");
  EXPECT_EQ(UserInfo::User.apiToken, ApiZelkora::Token());
  EXPECT_EQ(UserInfo::User.level, 3);  // 110 experience
  EXPECT_EQ(Corvix::Prefs::userId, UserInfo::User.id);
  // The list started empty, so the fetched account is its only entry, at index 0, and counts as
  // the last one used.
  ASSERT_EQ(UserData::Count(), 1);
  EXPECT_EQ(UserData::lastUserIndex, 0);
  EXPECT_FALSE(WebServer::QuizList.empty());
  EXPECT_TRUE(WebServer::quizListUpdated);
  EXPECT_GT(WebServer::AvailableQuestions(), 0);
  EXPECT_TRUE(popups_.empty());
}

TEST_F(Service, TheItemsKeptOnTheDeviceCarryOverTheFetch) {
  // The server has no items; the device's record of the same account has them.
  UserInfo other;
  other.email = "aluno02@escola.demo";
  other.inventory.Add(2, 5);
  UserInfo same;
  same.email = "aluno01@escola.demo";
  same.inventory.Add(1, 3);
  // The matching record goes in second, and only its e-mail and items differ from the first. Three
  // of item 1 and none of item 2 then show that the record is found by e-mail, not by position.
  UserData::Add(other);
  UserData::Add(same);
  UserInfo::User.apiToken = SignIn("aluno01@escola.demo", "aluno123");
  ASSERT_TRUE(Finish(WebServer::FetchAccountInfo()));
  EXPECT_EQ(UserInfo::User.inventory.Count(1), 3);
  EXPECT_FALSE(UserInfo::User.inventory.Contains(2));
  // A player new to this device starts with an empty bag.
  UserData::users.clear();
  // Items still in memory must not pass for the account's own when no saved record matches.
  UserInfo::User.inventory.Add(1, 1);
  ASSERT_TRUE(Finish(WebServer::FetchAccountInfo()));
  EXPECT_EQ(UserInfo::User.inventory.Length(), 0);
}

TEST_F(Service, ARefusedTokenShowsTheServersMessageAndSignsNothingIn) {
  UserInfo::User.apiToken = "AAAAAAAAAAAAAAAAAAAAAAAA";
  ApiZelkora::Auth(UserInfo::User.apiToken);
  // The routine ends normally although the sign-in fails; the failure shows in UserReady, the
  // dropped token and the popup.
  ASSERT_TRUE(Finish(WebServer::FetchAccountInfo()));
  EXPECT_FALSE(WebServer::UserReady);
  EXPECT_FALSE(ApiZelkora::IsLogged());
  EXPECT_EQ(UserData::Count(), 0);
  ASSERT_EQ(popups_.size(), 1u);
  EXPECT_EQ(popups_[0], "Sessão expirada. Entre novamente.");
}

TEST_F(Service, TransportFailureLeavesTheAccountNotReadyButTheTokenSet) {
  ApiZelkora::apiUrl = "http://127.0.0.1:9/api/v03/";  // nothing listens there
  // Keeps the pause between tries short, so that retrying can go on within the frames below.
  Corvix::WebRequest::retryDelayMax = 0.01f;
  ApiZelkora::Auth("AAAAAAAAAAAAAAAAAAAAAAAA");
  // Forced retry keeps trying; the fetch is still running after a while.
  Engine::Routine fetch = WebServer::FetchAccountInfo();
  Frames(30);
  EXPECT_FALSE(fetch.IsDone());
  EXPECT_FALSE(WebServer::UserReady);
  // An unreachable server has not refused the token, so it is kept, unlike in the test above.
  EXPECT_TRUE(ApiZelkora::IsLogged());
  // The fetch would go on retrying, so the test ends it itself.
  fetch.Stop();
}

TEST_F(Service, ANicknameWithQuotesAndBackslashesIsStoredAsTyped) {
  UserInfo::User.apiToken = SignIn("aluno02@escola.demo", "aluno123");
  ASSERT_TRUE(Finish(WebServer::FetchAccountInfo()));
  // The string holds an apostrophe and a single backslash, which only survive the trip if they are
  // escaped on the way.
  const std::string nick = "D'Ávila \\o/";
  Zelkora::AvatarSet avatar = *UserInfo::User.avatar;
  ASSERT_TRUE(Finish(WebServer::SaveAvatar(avatar, nick)));
  EXPECT_EQ(UserInfo::User.nickname, nick);
  EXPECT_FALSE(WebServer::noAvatar);
  // Emptied so that the name checked next can only come from the server.
  UserInfo::User.nickname.clear();
  ASSERT_TRUE(Finish(WebServer::FetchAccountInfo()));
  EXPECT_EQ(UserInfo::User.nickname, nick);
}

TEST_F(Service, AfterLogoutTheAccountIsNotReadyUntilTheNextFetch) {
  UserInfo::User.apiToken = SignIn("aluno01@escola.demo", "aluno123");
  ASSERT_TRUE(Finish(WebServer::FetchAccountInfo()));
  // The condition is evaluated at each call, so the same wait object turns false after the logout.
  auto ready = WebServer::WaitInitialization();
  ASSERT_TRUE(ready.condition());
  WebServer::Logout();
  EXPECT_FALSE(ready.condition());
  EXPECT_FALSE(ApiZelkora::IsLogged());
  EXPECT_EQ(UserInfo::User.email, "");
  EXPECT_EQ(UserData::Count(), 1);  // the logout leaves the saved accounts alone
}

TEST_F(Service, FeatureSwitchesDoNotBlockAdmins) {
  // The third field is the switch. A player passes when it is false, as for quiz, or when the name
  // is not listed, as for battle; an admin passes even where it is true.
  WebServer::features = {{"ranking", "Ranking em manutenção", true}, {"quiz", "", false}};
  UserInfo::User.role = Zelkora::UserRole::admin;
  EXPECT_FALSE(WebServer::FeatureBlocked("ranking", true));
  UserInfo::User.role = Zelkora::UserRole::player;
  EXPECT_FALSE(WebServer::FeatureBlocked("quiz", true));
  EXPECT_FALSE(WebServer::FeatureBlocked("battle", true));
  EXPECT_TRUE(WebServer::FeatureBlocked("ranking", false));
}

TEST(AvailableQuestions, SumsTheSubjects) {
  WebServer::QuizList = {{1, 10, "a"}, {2, 0, "b"}, {3, 5, "c"}};
  EXPECT_EQ(WebServer::AvailableQuestions(), 15);
  // Checks the empty sum and also tidies up, since this test has no fixture to clear the list.
  WebServer::QuizList.clear();
  EXPECT_EQ(WebServer::AvailableQuestions(), 0);
}

}  // namespace

namespace {

TEST_F(Service, TheTestSignInUsesTheConfiguredTokenOnlyWhenSignedOut) {
  const std::string token = SignIn("aluno03@escola.demo", "aluno123");
  // The sign-in above only served to get a valid token; the test sign-in acts only when signed
  // out.
  ApiZelkora::Logout();
  WebServer::testToken = token;
  TestSupport::LogCapture log;
  ASSERT_TRUE(Finish(WebServer::TestADMLogin()));
  EXPECT_TRUE(WebServer::UserReady);
  EXPECT_EQ(UserInfo::User.email, "aluno03@escola.demo");
  EXPECT_GE(log.Count("Loaded test account"), 1);

  // Already signed in: nothing happens.
  UserInfo::User = {};
  // The API still holds its token, so UserReady staying false shows that no second fetch took
  // place.
  WebServer::UserReady = false;
  ASSERT_TRUE(Finish(WebServer::TestADMLogin()));
  EXPECT_FALSE(WebServer::UserReady);
  // Reset does not clear this token, so it would otherwise carry over into later tests.
  WebServer::testToken.clear();
}

}  // namespace
