// Token life: an expiry the automatic sign-in renews, a cap per account, and an end to every
// session when a guest sets a password.
#include "server/routes.h"
#include "server/sql_dialect.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

// Checks how long sign-in tokens stay valid: expiry and renewal, the cap per account and the end
// of a guest's session. The helpers read and move a token's expiry straight in the database, so no
// test has to wait; the effect is then seen through requests carrying that token, where code 0
// means accepted and code 2 refused.
class TokenTest : public ServerFixture {
 protected:
  // The table is searched by the token's digest, not the token itself. An unknown token gives an
  // empty string.
  std::string Expiry(const std::string& token) {
    Server::Statement* query = db_.Prepare("SELECT expires_at FROM tokens WHERE hash = ?");
    std::string value;
    if (query && query->Bind(1, Server::TokenDigest(token)).Step()) value = query->Text(0);
    db_.ReleaseStatements();
    return value;
  }
  // `modifier` is an offset from now such as "+1 day" or "-1 second" and becomes part of the SQL
  // text, while the digest is bound.
  bool SetExpiry(const std::string& token, const std::string& modifier) {
    Server::Statement* update =
        db_.Prepare("UPDATE tokens SET expires_at = " + Server::LocalTimeSql(db_, modifier) +
                    " WHERE hash = ?");
    bool ok = update && update->Bind(1, Server::TokenDigest(token)).Run();
    db_.ReleaseStatements();
    return ok;
  }
};

TEST_F(TokenTest, ATokenExpiresUnlessTheAutomaticSignInRenewsIt) {
  std::string token = SignIn("ana@escola.test");
  ASSERT_NE(token, "");
  ASSERT_TRUE(SetExpiry(token, "+1 day"));
  std::string soon = Expiry(token);
  EXPECT_EQ(Post("user/login", {}, token).code(), 0);  // a device signing in by its token
  // Expiries are compared as strings, which relies on the stored text sorting in time order.
  EXPECT_GT(Expiry(token), soon);
  EXPECT_GT(Expiry(token),
            SqlText("SELECT " + Server::LocalTimeSql(db_, "+29 days") + " WHERE ? = 0", 0));

  // One second in the past is enough to be refused, and the sign-in that renewed the token above
  // no longer helps.
  ASSERT_TRUE(SetExpiry(token, "-1 second"));
  EXPECT_EQ(Post("user/details", {}, token).code(), 2);
  EXPECT_EQ(Post("user/login", {}, token).code(), 2);  // an expired token renews nothing
}

TEST_F(TokenTest, AnAccountKeepsOnlyItsNewestTokens) {
  std::vector<std::string> tokens;
  // Five sign-ins beyond the cap push out the five oldest tokens, so the first one fails while the
  // last one works.
  for (int i = 0; i < Server::kTokensPerAccount + 5; ++i)
    tokens.push_back(SignIn("bia@escola.test"));
  std::int64_t bia = SqlInt("SELECT id FROM users WHERE email = 'bia@escola.test'");
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM tokens WHERE user_id = ?", bia),
            Server::kTokensPerAccount);
  EXPECT_EQ(Post("user/details", {}, tokens.front()).code(), 2);
  EXPECT_EQ(Post("user/details", {}, tokens.back()).code(), 0);
  EXPECT_EQ(Post("user/details", {}, SignIn("ana@escola.test")).code(), 0);  // others untouched
}

TEST_F(TokenTest, SettingAPasswordEndsTheGuestsSessions) {
  Answer guest = Post("guest/create", {{"username", ""}});
  std::string old_token = guest.body.value("token", "");
  // This is a second, separate guest account, used to show that the change below ends the sessions
  // of one account only.
  std::string copy = Post("guest/create", {{"username", ""}}).body.value("token", "");
  Answer done = Post("guest/submit_info",
                     {{"is_underaged", "0"},
                      {"username", "novo_mago"},
                      {"password", "segredo1"},
                      {"full_name", "Novo Mago"},
                      {"email", "novo@escola.test"},
                      {"guardian_email", ""},
                      {"number", ""}},
                     old_token);
  ASSERT_EQ(done.code(), 0) << done.body.dump();
  EXPECT_EQ(Post("user/details", {}, old_token).code(), 2);
  // The answer brings a new token that replaces the one used for the request, so the client stays
  // signed in.
  std::string fresh = done.body.value("token", "");
  EXPECT_EQ(Post("user/details", {}, fresh).code(), 0);
  EXPECT_NE(SignIn("novo_mago", "segredo1"), "");
  EXPECT_EQ(Post("user/details", {}, copy).code(), 0);  // another guest keeps its session
}

}  // namespace
}  // namespace ServerTests
