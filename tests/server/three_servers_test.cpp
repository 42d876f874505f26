// Three zelkora-server processes on one PostgreSQL database, as behind a school network's
// proxy: 200 students answer and poke through all three at once, and afterwards every counter
// equals what the servers acknowledged; of two identical likes, pokes or answers sent at the
// same moment through two servers, exactly one is taken.
#include <latch>
#include <thread>

#include "support/serve_process.h"
#include "support/test_postgres.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

// Starts three server processes on one PostgreSQL database and drives them with concurrent
// students, then compares the stored counters with the answers the clients received. The fixture
// seeds the database through its own connection, starts the servers and later reads the results
// over that same connection. A Player holds one student's token and a connection to each server,
// and spreads its requests over them by number. One test sums a large mixed load; the other sends
// pairs of identical requests at the same moment and expects one success per pair.
constexpr int kServers = 3;
constexpr int kStudents = 200;
// Two rounds give 200 * 2 * 3 = 1200 answers, and the second round repeats each student's poke
// within the cool-down.
constexpr int kRounds = 2;
constexpr int kQuestionsPerQuiz = 3;

std::string Login(int student) {
  return "multi" + std::to_string(student) + "@escola.test";
}

// One student's keep-alive connections, one to each server.
struct Player {
  std::unique_ptr<httplib::Client> clients[kServers];
  std::string token;

  // The reference to an array of kServers ports makes the compiler reject a list of another
  // length.
  explicit Player(const int (&ports)[kServers]) {
    for (int k = 0; k < kServers; ++k) {
      clients[k] = std::make_unique<httplib::Client>("127.0.0.1", ports[k]);
      clients[k]->set_read_timeout(30, 0);
    }
  }
  // The body of the answer; {"error_code": -1} when none came.
  Json Post(int server, const std::string& route, const httplib::Params& form) {
    // The header is left out until SignIn has stored a token.
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", token);
    // The modulo lets callers pass a growing number: 3, 4 and 5 reach servers 0, 1 and 2.
    auto result = clients[server % kServers]->Post(("/api/v03/" + route).c_str(), headers, form);
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object.
    // It thus ends up as -1 below, like a timeout or a status other than 200, and callers can read
    // error_code without further checks.
    Json body = result && result->status == 200 ? Json::parse(result->body, nullptr, false)
                                                : Json::object();
    return body.is_object() && body.contains("error_code") ? body : Json{{"error_code", -1}};
  }
  bool SignIn(int server, int student) {
    token = Post(server, "auth", {{"email", Login(student)}, {"password", "senha123"}})
                .value("token", "");
    // A refused or lost sign-in carries no token, so the empty default doubles as the failure
    // sign.
    return !token.empty();
  }
  // The ids of a new quiz (or of the one in progress).
  std::vector<std::int64_t> Quiz(int server) {
    std::vector<std::int64_t> ids;
    Json quiz = Post(server, "quiz/get",
                     {{"quiz_id", "null"}, {"questions", std::to_string(kQuestionsPerQuiz)}});
    // A failed request has no "data", so the result is an empty list and the caller has to notice
    // that no questions came.
    for (const Json& question : quiz.value("data", Json::array()))
      ids.push_back(question.value("id", std::int64_t{0}));
    return ids;
  }
};

bool Taken(const Json& answer) {
  return answer.value("error_code", -1) == 0;
}

class ThreeServersTest : public ::testing::Test {
 protected:
  // The order matters: the skip comes before any resource is made, and classes and students are
  // stored before the servers start. GTEST_SKIP and a failed ASSERT both return from here, and the
  // test body then does not run.
  void SetUp() override {
    if (!TestSupport::TestPostgres::EngineWanted())
      GTEST_SKIP() << "several servers share one database on PostgreSQL: this runs in the "
                      "suite's PostgreSQL run (ZELKORA_TEST_ENGINE=postgres)";
    ZELKORA_REQUIRE_POSTGRES();
    dir_ = FreshTestDir("three_servers_test");
    postgres_ = std::make_unique<TestSupport::TestPostgres>();
    ASSERT_EQ(postgres_->Error(), "");
    ASSERT_TRUE(db_.Open(postgres_->Uri()));
    ASSERT_EQ(Server::SeedDemo(db_, Server::DefaultDemoPath(), nullptr), "");
    ASSERT_EQ(Server::AddClass(db_, "TRES0", "Turma par", false), "");
    ASSERT_EQ(Server::AddClass(db_, "TRES1", "Turma ímpar", false), "");
    // Student i joins class TRES0 or TRES1 by parity, and ids_[i] is that student's id. The tests
    // rely on both: s and s + 2 are classmates.
    for (int i = 0; i < kStudents; ++i) {
      std::int64_t id = 0;
      Server::NewUser user{Login(i),
                           "senha123",
                           "student",
                           "TRES" + std::to_string(i % 2),
                           "Multi " + std::to_string(i),
                           ""};
      ASSERT_EQ(Server::AddUser(db_, user, &id), "");
      ids_.push_back(id);
    }
    for (int k = 0; k < kServers; ++k) {
      ASSERT_TRUE(servers_[k].Start({"--db", postgres_->Uri(), "--threads", "8"},
                                    (dir_ / ("serve" + std::to_string(k) + ".log")).string()))
          << servers_[k].Error();
      ports_[k] = servers_[k].Port();
    }
  }
  // Runs after a skipped SetUp too, when dir_ is still empty and there is nothing to remove. The
  // servers stop before the directory with their logs is deleted.
  void TearDown() override {
    for (auto& server : servers_) server.Stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Returns -1 when the query fails or finds no row, a value no counter is expected to have, so
  // the comparison fails visibly. The number is read before the statements are released.
  std::int64_t Int(const std::string& sql, std::int64_t bind) {
    Server::Statement* query = db_.Prepare(sql);
    std::int64_t value = query && query->Bind(1, bind).Step() ? query->Int(0) : -1;
    db_.ReleaseStatements();
    return value;
  }

  std::int64_t ClassId(int parity) {
    Server::Statement* query = db_.Prepare("SELECT id FROM classes WHERE code = ?");
    std::int64_t id =
        query && query->Bind(1, "TRES" + std::to_string(parity)).Step() ? query->Int(0) : -1;
    db_.ReleaseStatements();
    return id;
  }

  std::filesystem::path dir_;
  // Declared before db_ and servers_, because members are destroyed in reverse order and the
  // database must outlive those that use it.
  std::unique_ptr<TestSupport::TestPostgres> postgres_;
  Server::Database db_;
  std::vector<std::int64_t> ids_;  // of the students, by number
  TestSupport::ServeProcess servers_[kServers];
  int ports_[kServers] = {};
};

// What the servers said yes to, per student.
struct Acknowledged {
  // `tried` counts the questions sent, whatever the reply; the other fields grow only on an
  // accepted request.
  int answers = 0, right = 0, score = 0, power = 0, pokes = 0, tried = 0;
};

TEST_F(ThreeServersTest, EveryCounterIsTheSumOfWhatTheServersAcknowledged) {
  // Sized once, so the references the threads hold stay valid. Each thread writes its own element
  // and the main thread reads after the joins, which is why no lock is needed.
  std::vector<Acknowledged> acks(kStudents);
  std::vector<std::thread> students;
  for (int s = 0; s < kStudents; ++s) {
    // `s` is captured by value because the loop changes it while the threads run.
    students.emplace_back([&, s] {
      Player player(ports_);
      Acknowledged& ack = acks[s];
      // Leaves this student's counts at zero, which the check of the total `tried` at the end
      // reports.
      if (!player.SignIn(s, s)) return;
      for (int round = 0; round < kRounds; ++round) {
        std::vector<std::int64_t> quiz = player.Quiz(s + round);
        for (size_t j = 0; j < quiz.size(); ++j) {
          ++ack.tried;
          // Consecutive requests go to different servers: student 5 in round 1 gets the quiz from
          // server 0, answers at 0, 1 and 2, submits at 1 and pokes at 2.
          Json answer = player.Post(s + round + static_cast<int>(j), "quiz/answer",
                                    {{"question", std::to_string(quiz[j])},
                                     {"answer", std::to_string((s + j) % 2)},
                                     {"searched", "False"}});
          if (!Taken(answer)) continue;
          ++ack.answers;
          ack.score += answer.value("score", 0);
          // A right answer is recognised by a score above zero.
          ack.right += answer.value("score", 0) > 0 ? 1 : 0;
        }
        // Submitted before the next round, since Quiz would otherwise return the one still in
        // progress.
        Json submit = player.Post(s + round + 1, "quiz/submit", {});
        if (Taken(submit)) ack.power += submit.value("total_score", 0);
        // A classmate (same parity): the second poke of the pair is refused by the cooldown.
        Json poke = player.Post(s + round + 2, "social/poke",
                                {{"user_id", std::to_string(ids_[(s + 2) % kStudents])}});
        // The target wraps around without changing parity because kStudents is even: student 199
        // pokes student 1.
        ack.pokes += Taken(poke) ? 1 : 0;
      }
    });
  }
  for (std::thread& student : students) student.join();

  int tried = 0, answered = 0, pokes = 0;
  std::int64_t class_right[2] = {}, class_wrong[2] = {}, class_score[2] = {};
  for (int s = 0; s < kStudents; ++s) {
    SCOPED_TRACE(Login(s));
    const Acknowledged& ack = acks[s];
    const std::int64_t id = ids_[s];
    EXPECT_EQ(Int("SELECT answers FROM users WHERE id = ?", id), ack.answers);
    // RIGHT is a reserved word in PostgreSQL, so the column name needs the quotes.
    EXPECT_EQ(Int("SELECT \"right\" FROM users WHERE id = ?", id), ack.right);
    EXPECT_EQ(Int("SELECT wrong FROM users WHERE id = ?", id), ack.answers - ack.right);
    EXPECT_EQ(Int("SELECT magic_power FROM users WHERE id = ?", id), ack.power);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM answers WHERE user_id = ?", id), ack.answers);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM pokes WHERE from_id = ?", id), ack.pokes);
    tried += ack.tried;
    answered += ack.answers;
    pokes += ack.pokes;
    class_right[s % 2] += ack.right;
    class_wrong[s % 2] += ack.answers - ack.right;
    class_score[s % 2] += ack.score;
  }
  // Each class counter is written by 100 students through all three servers, so an update lost
  // between processes would show here.
  for (int parity = 0; parity < 2; ++parity) {
    const std::int64_t id = ClassId(parity);
    EXPECT_EQ(Int("SELECT \"right\" FROM classes WHERE id = ?", id), class_right[parity]);
    EXPECT_EQ(Int("SELECT wrong FROM classes WHERE id = ?", id), class_wrong[parity]);
    EXPECT_EQ(Int("SELECT score FROM classes WHERE id = ?", id), class_score[parity]);
  }
  // The sums mean something only when the load went through.
  EXPECT_EQ(tried, kStudents * kRounds * kQuestionsPerQuiz);
  EXPECT_EQ(answered, tried);
  // Two pokes are sent per student and one is accepted, so the total is 200, not 400.
  EXPECT_EQ(pokes, kStudents);
}

// Each kind of request, sent twice at the same moment by one student through two servers.
TEST_F(ThreeServersTest, OfTwoIdenticalRequestsThroughTwoServersExactlyOneIsTaken) {
  constexpr int kPairs = 30;
  // A feed event of each class, for the likes.
  std::int64_t events[2];
  for (int parity = 0; parity < 2; ++parity) {
    const std::int64_t class_id = ClassId(parity);
    Server::Statement* add = db_.Prepare("INSERT INTO feed(user_id, type, text) VALUES (?, ?, ?)");
    ASSERT_TRUE(add && add->Bind(1, ids_[parity]).Bind(2, "combo").Bind(3, "Um evento").Run());
    // Read before the next insert, which could replace the last id.
    events[parity] = db_.LastInsertId();
    Server::Statement* show =
        db_.Prepare("INSERT INTO feed_classes(feed_id, class_id) VALUES (?, ?)");
    ASSERT_TRUE(show && show->Bind(1, events[parity]).Bind(2, class_id).Run());
    db_.ReleaseStatements();
  }
  enum Kind { kLike, kPoke, kAnswer };
  for (Kind kind : {kLike, kPoke, kAnswer}) {
    for (int pair = 0; pair < kPairs; ++pair) {
      // Likes use students 2 to 31, pokes 32 to 61 and answers 62 to 91. Students 0 and 1 are left
      // out as the authors of the events, and a fresh student per pair lets the checks below
      // expect exactly 1.
      const int s = kind * kPairs + pair + 2;  // a student of its own for each pair
      SCOPED_TRACE("kind " + std::to_string(kind) + ", " + Login(s));
      Player player(ports_);
      ASSERT_TRUE(player.SignIn(pair, s));
      httplib::Params form;
      std::string route;
      if (kind == kLike) {
        route = "social/like";
        // The event has to be one shown to the student's own class.
        form = {{"event", std::to_string(events[s % 2])}};
      } else if (kind == kPoke) {
        route = "social/poke";
        form = {{"user_id", std::to_string(ids_[(s + 2) % kStudents])}};
      } else {
        route = "quiz/answer";
        std::vector<std::int64_t> quiz = player.Quiz(pair);
        ASSERT_FALSE(quiz.empty());
        // Whether option 0 is right does not matter; only the number of accepted answers is
        // checked.
        form = {{"question", std::to_string(quiz[0])}, {"answer", "0"}, {"searched", "False"}};
      }
      Json answers[2];
      // Holds both threads until the second has arrived, so the requests overlap as closely as
      // possible.
      std::latch start(2);
      std::thread twins[2];
      for (int t = 0; t < 2; ++t)
        twins[t] = std::thread([&, t] {
          start.arrive_and_wait();
          // Sharing one player between the threads works because pair and pair + 1 differ modulo
          // 3, so each uses its own client, and Post only reads the token.
          answers[t] = player.Post(pair + t, route, form);  // two servers, two connections
        });
      for (std::thread& twin : twins) twin.join();
      EXPECT_EQ(Taken(answers[0]) + Taken(answers[1]), 1)
          << answers[0].dump() << " / " << answers[1].dump();
      // The replies alone could hide a change stored twice, so the rows and counters are checked
      // as well.
      const std::int64_t id = ids_[s];
      if (kind == kLike) {
        EXPECT_EQ(Int("SELECT COUNT(*) FROM feed_likes WHERE user_id = ?", id), 1);
        EXPECT_EQ(Int("SELECT likes_given FROM users WHERE id = ?", id), 1);
      } else if (kind == kPoke) {
        EXPECT_EQ(Int("SELECT COUNT(*) FROM pokes WHERE from_id = ?", id), 1);
      } else {
        EXPECT_EQ(Int("SELECT answers FROM users WHERE id = ?", id), 1);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM answers WHERE user_id = ?", id), 1);
      }
    }
  }
  // The likes of the pairs reached the events' authors once each.
  EXPECT_EQ(Int("SELECT likes FROM users WHERE id = ?", ids_[0]) +
                Int("SELECT likes FROM users WHERE id = ?", ids_[1]),
            kPairs);
}

}  // namespace
}  // namespace ServerTests
