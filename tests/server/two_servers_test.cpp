// Two servers on one database, as several processes behind a proxy run: the same request sent
// through both at once counts once, and counters add up. On PostgreSQL the servers race for
// rows; on SQLite they take turns at the file.
#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "server/content.h"
#include "server/sign_in_guard.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

class TwoServersTest : public ServerFixture {
 protected:
  void Seed() override {
    ServerFixture::Seed();
    const std::string bank = R"({"subjects": [{"name": "Matemática", "questions": [
        {"text": "2 + 2?", "options": ["3", "4"], "correct": [1]},
        {"text": "3 + 3?", "options": ["6", "7"], "correct": [0]}]}]})";
    int imported = 0;
    ASSERT_EQ(Server::ImportQuestions(db_, bank, dir_.string(), &imported), "");
  }

  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Server::ServerOptions options;
    options.db_path = DbPath();
    other_port_ = other_.Start(options);
    ASSERT_GT(other_port_, 0);
  }

  void TearDown() override {
    other_.Stop();
    ServerFixture::TearDown();
  }

  // Runs `play(client, i)` for every i below `count` at the same moment, each on a connection of
  // its own, alternately through the two servers.
  void AllAtOnce(int count, const std::function<void(httplib::Client&, int)>& play) {
    std::latch start(count);
    std::vector<std::thread> players;
    for (int i = 0; i < count; ++i)
      players.emplace_back([&, i] {
        httplib::Client client("127.0.0.1", i % 2 ? other_port_ : port_);
        client.set_read_timeout(20, 0);
        start.arrive_and_wait();
        play(client, i);
      });
    for (auto& player : players) player.join();
  }

  // Sends the same request `times` times at once; the replies' bodies.
  std::vector<Json> AtOnce(int times, const std::string& route, const httplib::Params& form,
                           const std::string& token) {
    std::vector<Json> replies(times);
    AllAtOnce(times, [&](httplib::Client& client, int i) {
      auto reply = client.Post("/api/v03/" + route, {{"Authorization", token}}, form);
      if (reply) replies[i] = Json::parse(reply->body, nullptr, false);
    });
    return replies;
  }

  // `count` new students of the class `code` (PREFIXn@escola.test), signed in: their tokens.
  std::vector<std::string> SignedInStudents(const std::string& prefix, const std::string& code,
                                            int count) {
    std::vector<std::string> tokens;
    for (int i = 0; i < count; ++i) {
      const std::string email = prefix + std::to_string(i) + "@escola.test";
      AddUser(email, "student", code, prefix + std::to_string(i));
      tokens.push_back(SignIn(email));
    }
    return tokens;
  }

  static int Succeeded(const std::vector<Json>& replies) {
    int ok = 0;
    for (const Json& reply : replies) ok += reply.is_object() && reply.value("error_code", -1) == 0;
    return ok;
  }

  Server::GameServer other_;
  int other_port_ = 0;
};

TEST_F(TwoServersTest, TheSameAnswerAtOnceScoresOnce) {
  const std::string token = SignIn("ana@escola.test");
  Json quiz = Post("quiz/get", {{"quiz_id", "null"}, {"questions", "1"}}, token).body;
  ASSERT_EQ(quiz["data"].size(), 1u);
  const std::int64_t id = quiz["data"][0]["id"];
  const int correct = static_cast<int>(SqlInt("SELECT correct FROM questions WHERE id = ?", id));
  const auto replies = AtOnce(8, "quiz/answer",
                              {{"question", std::to_string(id)},
                               {"answer", std::to_string(correct)},
                               {"searched", "False"}},
                              token);
  EXPECT_EQ(Succeeded(replies), 1);
  EXPECT_EQ(SqlInt("SELECT answers FROM users WHERE email = 'ana@escola.test' AND ?", 1), 1);
  EXPECT_EQ(SqlInt("SELECT \"right\" FROM classes WHERE code = 'T6A' AND ?", 1), 1);

  const std::int64_t before =
      SqlInt("SELECT magic_power FROM users WHERE email = 'ana@escola.test' AND ?", 1);
  AtOnce(6, "quiz/submit", {}, token);
  const std::int64_t after =
      SqlInt("SELECT magic_power FROM users WHERE email = 'ana@escola.test' AND ?", 1);
  EXPECT_GT(after, before);
  EXPECT_EQ(after - before, SqlInt("SELECT score FROM answers WHERE question_id = ?", id))
      << "a quiz submitted twice at once rewards once";
}

TEST_F(TwoServersTest, TheSameLikeAndTheSamePokeAtOnceCountOnce) {
  const std::string bia = SignIn("bia@escola.test");
  const std::int64_t ana = SqlInt("SELECT id FROM users WHERE email = 'ana@escola.test' AND ?", 1);
  ASSERT_TRUE(Sql("INSERT INTO feed(user_id, type, text) VALUES (" + std::to_string(ana) +
                  ", 'boss', 'Ana venceu')"));
  const std::int64_t event = SqlInt("SELECT MAX(id) FROM feed WHERE ? = 1", 1);
  ASSERT_TRUE(Sql("INSERT INTO feed_classes(feed_id, class_id) SELECT " + std::to_string(event) +
                  ", id FROM classes WHERE code = 'T6A'"));

  EXPECT_EQ(Succeeded(AtOnce(8, "social/like", {{"event", std::to_string(event)}}, bia)), 1);
  EXPECT_EQ(SqlInt("SELECT likes FROM users WHERE id = ?", ana), 1);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM feed_likes WHERE feed_id = ?", event), 1);

  EXPECT_EQ(Succeeded(AtOnce(8, "social/poke", {{"user_id", std::to_string(ana)}}, bia)), 1);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM pokes WHERE to_id = ?", ana), 1);
}

TEST_F(TwoServersTest, CountersFromBothServersAddUp) {
  constexpr int kPlayers = 10;
  const std::vector<std::string> tokens = SignedInStudents("q", "T6B", kPlayers);
  std::atomic<int> acknowledged{0};
  AllAtOnce(kPlayers, [&](httplib::Client& client, int i) {
    httplib::Headers auth = {{"Authorization", tokens[i]}};
    auto quiz = client.Post("/api/v03/quiz/get", auth,
                            httplib::Params{{"quiz_id", "null"}, {"questions", "2"}});
    if (!quiz) return;
    const Json questions = Json::parse(quiz->body)["data"];
    for (const Json& q : questions) {
      auto reply = client.Post("/api/v03/quiz/answer", auth,
                               httplib::Params{{"question", std::to_string(q["id"].get<int>())},
                                               {"answer", "1"},
                                               {"searched", "False"}});
      if (reply && Json::parse(reply->body).value("error_code", -1) == 0) ++acknowledged;
    }
  });
  EXPECT_EQ(acknowledged.load(), kPlayers * 2);
  EXPECT_EQ(SqlInt("SELECT \"right\" + wrong FROM classes WHERE code = 'T6B' AND ?", 1),
            acknowledged.load());
  EXPECT_EQ(SqlInt("SELECT SUM(answers) FROM users WHERE email LIKE 'q%' AND ?", 1),
            acknowledged.load());
}

// Classmates fighting the boss through both servers at once: every blow is subtracted, and of the
// blows that fell it at the same moment exactly one counts as the felling one.
TEST_F(TwoServersTest, BossDamageFromBothServersIsAllSubtractedAndFellsOnce) {
  constexpr int kFighters = 8, kHits = 5, kDamage = 1000;
  const std::vector<std::string> tokens = SignedInStudents("f", "T6A", kFighters);
  const std::int64_t boss = SqlInt("SELECT id FROM classes WHERE code = 'T6A' AND ?", 1);
  const httplib::Params blow{{"class", std::to_string(boss)}, {"damage", std::to_string(kDamage)}};
  const auto fight = [&](int hits) {
    std::atomic<int> acknowledged{0};
    AllAtOnce(kFighters, [&](httplib::Client& client, int i) {
      for (int hit = 0; hit < hits; ++hit) {
        auto reply =
            client.Post("/api/v03/battle/boss/update", {{"Authorization", tokens[i]}}, blow);
        if (reply && Json::parse(reply->body, nullptr, false).value("error_code", -1) == 0)
          ++acknowledged;
      }
    });
    return acknowledged.load();
  };

  EXPECT_EQ(fight(kHits), kFighters * kHits);
  EXPECT_EQ(SqlInt("SELECT boss_hp FROM classes WHERE id = ?", boss),
            300000 - kFighters * kHits * kDamage);

  ASSERT_TRUE(Sql("UPDATE classes SET boss_hp = 3000 WHERE code = 'T6A'"));
  EXPECT_EQ(fight(1), kFighters);  // the blows after the felling one change nothing, but are fine
  EXPECT_EQ(SqlInt("SELECT boss_hp FROM classes WHERE id = ?", boss), 0);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM feed WHERE type = 'boss' AND ? = 1", 1), 1);
}

// On PostgreSQL the rate limits and the sign-in back-off are the database's, so what one server
// counts the other enforces; on SQLite each server keeps its own in memory.
class SharedLimitsTest : public TwoServersTest {
 protected:
  void SetUp() override {
    if (!TestSupport::TestPostgres::EngineWanted())
      GTEST_SKIP() << "servers share their limits only on PostgreSQL";
    TwoServersTest::SetUp();
  }
};

TEST_F(SharedLimitsTest, WrongPasswordsOnOneServerMakeTheAccountWaitOnTheOther) {
  for (int i = 0; i <= Server::SignInGuard::kAccountFreeFailures; ++i)
    EXPECT_EQ(Post("auth", {{"email", "ana@escola.test"}, {"password", "chute"}}).code(), 1);
  httplib::Client other("127.0.0.1", other_port_);
  auto reply = other.Post("/api/v03/auth",
                          httplib::Params{{"email", "ana@escola.test"}, {"password", "senha123"}});
  ASSERT_TRUE(reply);
  const Json body = Json::parse(reply->body, nullptr, false);
  EXPECT_NE(body.value("message", "").find("Muitas tentativas"), std::string::npos) << body;
  EXPECT_FALSE(body.contains("token"));
}

TEST_F(SharedLimitsTest, GuestsFromOneAddressAreRationedAcrossBothServers) {
  // 60 at once per address, then one per 5 s: alone, each server would let 60 through.
  const auto start = std::chrono::steady_clock::now();
  const int created = Succeeded(AtOnce(130, "guest/create", {{"username", ""}}, ""));
  const auto refills = (std::chrono::steady_clock::now() - start) / std::chrono::seconds(5);
  EXPECT_GE(created, 60);
  EXPECT_LE(created, 60 + refills + 1);
}

}  // namespace
}  // namespace ServerTests
