// Full names are for the player, their teachers and the administrators; everyone else reads
// nicknames in rankings and player details.
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

class PrivacyTest : public ServerFixture {
 protected:
  void Seed() override {
    ServerFixture::Seed();
    AddUser("prof6b@escola.test", "teacher", "T6B", "Prof6B");
  }
};

TEST_F(PrivacyTest, FullNamesOnlyForThePlayerTheirTeachersAndAdministrators) {
  const std::string ana =
      std::to_string(SqlInt("SELECT id FROM users WHERE nickname = 'Ana' AND ?", 1));
  struct Case {
    std::string viewer;  // a login, or empty for a fresh guest
    std::string name;
  };
  const Case cases[] = {
      {"ana@escola.test", "Ana Silva"},
      {"prof@escola.test", "Ana Silva"},
      {"admin@escola.test", "Ana Silva"},
      {"bia@escola.test", "Ana"},
      {"caio@escola.test", "Ana"},
      {"prof6b@escola.test", "Ana"},
      {"", "Ana"},
  };
  for (const Case& c : cases) {
    std::string token = c.viewer.empty()
                            ? Post("guest/create", {{"username", ""}}).body.value("token", "")
                            : SignIn(c.viewer);
    Json details = Post("ranking/user/details", {{"id", ana}}, token).body;
    EXPECT_EQ(details.value("name", ""), c.name) << c.viewer;
    EXPECT_EQ(details.value("nickname", ""), "Ana") << c.viewer;
    Json ranking =
        Post("ranking/class", {{"id", "1"}, {"first", "0"}, {"count", "10"}}, token).body;
    for (const Json& row : ranking["data"]) {
      if (row["user_id"].get<std::int64_t>() != std::stoll(ana)) continue;
      EXPECT_EQ(row.value("name", ""), c.name) << c.viewer;
    }
  }
  // Without a nickname the name shown is made of the id, never the full name.
  Sql("UPDATE users SET nickname = '' WHERE nickname = 'Ana'");
  Json details = Post("ranking/user/details", {{"id", ana}}, SignIn("bia@escola.test")).body;
  EXPECT_EQ(details.value("name", ""), "Mago " + ana);
}

}  // namespace
}  // namespace ServerTests
