// Rankings, player details, pokes with their cool-down, the feed and likes.
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

// Checks rankings, user details, pokes, the feed and likes over HTTP, against a database seeded
// with a few students of known scores. Seed sets scores and memberships; the tests then sign in as
// those accounts and compare the error_code, the HTTP status or the rows of the answers. Pokes and
// likes are written by one account and read back through another, so the order of calls inside a
// test matters. Where a test needs an event to exist or time to pass, it changes the rows directly
// with Sql.
class SocialTest : public ServerFixture {
 protected:
  // The accounts must exist before the UPDATEs, which find them by e-mail and would otherwise
  // match no row without reporting an error.
  void Seed() override {
    ServerFixture::Seed();
    // Ana 30, Bia 50, Caio 40; Dora joins both 6A and 6B with 50 (a later account than Bia).
    dora_ = AddUser("dora@escola.test", "student", "T6B", "Dora");
    // AddUser put Dora in T6B; this row adds class 1, so she appears in both class rankings.
    Sql("INSERT INTO memberships(user_id, class_id) SELECT id, 1 FROM users WHERE "
        "email = 'dora@escola.test'");
    Sql("UPDATE users SET magic_power = 30, experience = 50 WHERE email = 'ana@escola.test'");
    Sql("UPDATE users SET magic_power = 50 WHERE email IN ('bia@escola.test', 'dora@escola.test')");
    Sql("UPDATE users SET magic_power = 40 WHERE email = 'caio@escola.test'");
  }

  // Keeps the order of the rows, so one comparison with an expected list checks both the sorting
  // and the slice.
  std::vector<std::string> Nicknames(const Json& rows) {
    std::vector<std::string> names;
    for (const Json& row : rows) names.push_back(row["nickname"]);
    return names;
  }

  std::int64_t dora_ = 0;
};

// Dora has two classes, one school and one head institution, hence 4 rows, and their order is part
// of the check. A new guest belongs to none of these and gets an empty list.
TEST_F(SocialTest, VisibleRankingsAreTheClassesSchoolAndHeadInstitution) {
  Json data = Post("ranking/visible", {}, SignIn("dora@escola.test")).body["data"];
  ASSERT_EQ(data.size(), 4u);
  EXPECT_EQ(data[0]["type"], "class");
  EXPECT_EQ(data[1]["type"], "class");
  EXPECT_EQ(data[2]["type"], "school");
  EXPECT_EQ(data[3]["type"], "hq");
  std::string guest = Post("guest/create", {{"username", ""}}).body["token"];
  EXPECT_TRUE(Post("ranking/visible", {}, guest).body["data"].empty());
}

// `first` is a zero-based offset and `count` an upper limit: the head institution's order is Bia,
// Dora, Caio, Ana, so first 2 and count 5 give just Caio and Ana. Bia and Dora tie at 50, and the
// earlier account comes first. An unknown class is answered with code 0 and no rows.
TEST_F(SocialTest, RankingsAreSortedAndSliced) {
  std::string token = SignIn("ana@escola.test");
  using Names = std::vector<std::string>;
  struct Case {
    const char* route;
    httplib::Params form;
    Names expected;
  } cases[] = {
      {"ranking/class", {{"id", "1"}, {"first", "0"}, {"count", "100"}}, {"Bia", "Dora", "Ana"}},
      {"ranking/class", {{"id", "1"}, {"first", "1"}, {"count", "1"}}, {"Dora"}},
      {"ranking/class", {{"id", "2"}, {"first", "0"}, {"count", "100"}}, {"Dora", "Caio"}},
      {"ranking/school",
       {{"id", "1"}, {"first", "0"}, {"count", "100"}},
       {"Bia", "Dora", "Caio", "Ana"}},
      {"ranking/hq", {{"id", "1"}, {"first", "2"}, {"count", "5"}}, {"Caio", "Ana"}},
      {"ranking/global", {{"first", "0"}, {"count", "2"}}, {"Bia", "Dora"}},
      {"ranking/class", {{"id", "99"}, {"first", "0"}, {"count", "10"}}, {}},
  };
  for (const Case& c : cases) {
    Answer answer = Post(c.route, c.form, token);
    ASSERT_EQ(answer.code(), 0) << c.route;
    EXPECT_EQ(Nicknames(answer.body["data"]), c.expected) << c.route;
  }
  // Offset 2 makes Ana's row the first of the slice, yet her place is 3: places count from the top
  // of the whole ranking.
  Json row =
      Post("ranking/class", {{"id", "1"}, {"first", "2"}, {"count", "1"}}, token).body["data"][0];
  EXPECT_EQ(row["place"], 3);
  EXPECT_EQ(row["score"], 30);
  EXPECT_EQ(row["level"], 2);
  for (const char* field :
       {"user_id", "combo", "experience", "name", "avatar_parts", "avatar_colors", "is_king"})
    EXPECT_TRUE(row.contains(field)) << field;
  EXPECT_EQ(Post("ranking/class", {{"id", "1"}, {"first", "-1"}, {"count", "3"}}, token).status,
            400);
}

TEST_F(SocialTest, PokesHaveACoolDownAndArriveOnce) {
  std::string ana = SignIn("ana@escola.test");
  std::string bia = SignIn("bia@escola.test");
  // The bound 1 makes `AND ?` true, so the e-mail alone picks the row.
  std::string bia_id =
      std::to_string(SqlInt("SELECT id FROM users WHERE email = "
                            "'bia@escola.test' AND ?",
                            1));
  Json before = Post("ranking/user/details", {{"id", bia_id}}, ana).body;
  EXPECT_FALSE(before.contains("last_poke"));
  EXPECT_EQ(before["name"], "Bia");  // a classmate reads the nickname
  EXPECT_EQ(Post("social/poke", {{"user_id", bia_id}}, ana).code(), 0);
  EXPECT_EQ(Post("social/poke", {{"user_id", bia_id}}, ana).code(), 1);  // too soon
  Json after = Post("ranking/user/details", {{"id", bia_id}}, ana).body;
  EXPECT_EQ(after["last_poke"].get<std::string>().size(), 19u);  // yyyy-MM-dd HH:mm:ss
  Json pokes = Post("social/poke/fetch", {}, bia).body["data"];
  ASSERT_EQ(pokes.size(), 1u);
  EXPECT_EQ(pokes[0]["nickname"], "Ana");
  // The first fetch already delivered the poke, so a second one by the same user must find
  // nothing.
  EXPECT_TRUE(Post("social/poke/fetch", {}, bia).body["data"].empty());
  // Twenty hours later the same poke is allowed again.
  Sql("UPDATE pokes SET created_at = created_at - 72001");
  // The cool-down is 20 * 3600 = 72000 seconds, so moving created_at back by 72001 puts the poke
  // one second past it.
  EXPECT_EQ(Post("social/poke", {{"user_id", bia_id}}, ana).code(), 0);
}

// Caio is in the other class and Ana may not poke herself: both get code 1 in a normal answer,
// while an id that is not a number is a bad request with status 400.
TEST_F(SocialTest, PokesOnlyReachClassmates) {
  std::string ana = SignIn("ana@escola.test");
  std::string caio_id =
      std::to_string(SqlInt("SELECT id FROM users WHERE email = "
                            "'caio@escola.test' AND ?",
                            1));
  std::string ana_id =
      std::to_string(SqlInt("SELECT id FROM users WHERE email = "
                            "'ana@escola.test' AND ?",
                            1));
  EXPECT_EQ(Post("social/poke", {{"user_id", caio_id}}, ana).code(), 1);
  EXPECT_EQ(Post("social/poke", {{"user_id", ana_id}}, ana).code(), 1);
  EXPECT_EQ(Post("social/poke", {{"user_id", "abc"}}, ana).status, 400);
}

TEST_F(SocialTest, FeedShowsTheClassesEventsAndCountsLikesOnce) {
  Sql("INSERT INTO feed(id, user_id, type, text) SELECT 1, id, 'combo', 'Bia fez um combo!' "
      "FROM users WHERE email = 'bia@escola.test'");
  // This link decides who sees the event: Ana is in class 1 and gets it, Caio is not and gets an
  // empty feed.
  Sql("INSERT INTO feed_classes(feed_id, class_id) VALUES (1, 1)");
  std::string ana = SignIn("ana@escola.test");
  Json feed = Post("social/feed", {}, ana).body["data"];
  ASSERT_EQ(feed.size(), 1u);
  EXPECT_EQ(feed[0]["text"], "Bia fez um combo!");
  EXPECT_EQ(feed[0]["class_ids"], "1");
  EXPECT_EQ(feed[0]["likes"], 0);
  EXPECT_FALSE(feed[0]["my_like"].get<bool>());
  EXPECT_TRUE(Post("social/feed", {}, SignIn("caio@escola.test")).body["data"].empty());

  EXPECT_EQ(Post("social/like", {{"event", "1"}}, ana).code(), 0);
  EXPECT_EQ(Post("social/like", {{"event", "1"}}, ana).code(), 1);
  // Caio has not liked the event before, so this refusal is about his class, unlike the one above,
  // which is about a repeated like.
  EXPECT_EQ(Post("social/like", {{"event", "1"}}, SignIn("caio@escola.test")).code(), 1);
  feed = Post("social/feed", {}, ana).body["data"];
  EXPECT_EQ(feed[0]["likes"], 1);
  EXPECT_TRUE(feed[0]["my_like"].get<bool>());
  // One accepted like moves two counters: likes_given of the one who liked and likes of the
  // event's author, Bia.
  EXPECT_EQ(Post("user/details", {}, ana).body["likes_given"], 1);
  EXPECT_EQ(Post("user/details", {}, SignIn("bia@escola.test")).body["likes"], 1);
}

TEST_F(SocialTest, ClassListAndTeachersSeeAllClasses) {
  Json classes = Post("user/classes", {}, SignIn("dora@escola.test")).body["data"];
  ASSERT_EQ(classes.size(), 2u);
  for (const char* field : {"name", "short_name", "code", "id", "hq_id", "grade"})
    EXPECT_TRUE(classes[0].contains(field)) << field;
  EXPECT_EQ(Post("ranking/prof/all", {}, SignIn("ana@escola.test")).code(), 4);
  Json all = Post("ranking/prof/all", {}, SignIn("prof@escola.test")).body["data"];
  EXPECT_EQ(all.size(), 3u);
}

}  // namespace
}  // namespace ServerTests
