// The quiz: questions handed out, answers scored from the option bits, resuming, submitting,
// counters, combos, crowns, reports and pictures.
#include <sodium.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "server/png.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

// Tests here rely on the import order of the bank: Matemática is subject 1 with six questions, and
// the single question of Ciências is the seventh.
class QuizTest : public ServerFixture {
 protected:
  // The base seed runs first and the bank is added on top of it. The picture has to be on disk
  // before the import, which is given the folder to find it in.
  void Seed() override {
    ServerFixture::Seed();
    Server::Canvas canvas(4, 3, 0x336699);
    std::string png = Server::EncodePng(canvas);
    std::filesystem::path bank_dir = dir_ / "bank";
    std::filesystem::create_directories(bank_dir);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the import needs it.
    std::ofstream(bank_dir / "quadro.png", std::ios::binary) << png;
    // The "correct" lists hold option positions counted from zero: [1] in "3 × 3?" means "9". Only
    // "Pares?" has two right options. Two questions share one picture, once with image_raw and
    // once without, so that both ways of serving it can be tested.
    std::string bank = R"({"subjects": [
      {"name": "Matemática", "questions": [
        {"text": "2 + 2?", "options": ["3", "4", "5"], "correct": [1], "tag": "6:EF06MA03"},
        {"text": "Pares?", "options": ["1", "2", "3", "4"], "correct": [1, 3]},
        {"text": "3 × 3?", "options": ["6", "9"], "correct": [1], "image": "quadro.png",
         "image_raw": true},
        {"text": "10 − 4?", "options": ["6", "7"], "correct": [0], "image": "quadro.png",
         "link": "https://escola.test/subtracao"},
        {"text": "5 × 2?", "options": ["10", "12"], "correct": [0], "tag": "6:EF06MA03"},
        {"text": "9 ÷ 3?", "options": ["3", "4"], "correct": [0]}]},
      {"name": "Ciências", "questions": [
        {"text": "Água?", "options": ["H2O", "CO2"], "correct": [0]}]}]})";
    int imported = 0;
    // An empty string means success; otherwise the result is the error text. The count is checked
    // too, so a question skipped silently would stop the test here.
    ASSERT_EQ(Server::ImportQuestions(db_, bank, bank_dir.string(), &imported), "");
    ASSERT_EQ(imported, 7);
    png_ = png;
  }

  // Tests read the right answer from the database because the quiz sent to players does not
  // contain it.
  int Correct(std::int64_t id) {
    return static_cast<int>(SqlInt("SELECT correct FROM questions WHERE id = ?", id));
  }

  // The chosen options travel as one decimal number with a bit for each option, so 1 means the
  // first option alone. The searched flag is sent as the word True or False.
  Answer Answer1(const std::string& token, std::int64_t id, int bits, bool searched = false) {
    return Post("quiz/answer",
                {{"question", std::to_string(id)},
                 {"answer", std::to_string(bits)},
                 {"searched", searched ? "True" : "False"}},
                token);
  }

  // The subject is an id in text form, or "null" to name none. The count is only a request: the
  // server may give fewer, or return the quiz already open.
  Json GetQuiz(const std::string& token, const std::string& subject, int count = 5) {
    return Post("quiz/get", {{"quiz_id", subject}, {"questions", std::to_string(count)}}, token)
        .body;
  }

  std::string png_;
};

TEST_F(QuizTest, SubjectsCountTheQuestionsLeft) {
  std::string token = SignIn("ana@escola.test");
  Json subjects = Post("quiz/available", {}, token).body["data"];
  ASSERT_EQ(subjects.size(), 2u);
  EXPECT_EQ(subjects[0]["name"], "Matemática");
  EXPECT_EQ(subjects[0]["questions"], 6);
  Json quiz = GetQuiz(token, std::to_string(subjects[1]["id"].get<int>()));
  ASSERT_EQ(quiz["data"].size(), 1u);
  Answer1(token, quiz["data"][0]["id"], 1);
  // Submitting closes the quiz. Without it the next quiz/get would resume the open one instead of
  // finding the subject empty.
  Post("quiz/submit", {}, token);
  EXPECT_EQ(Post("quiz/available", {}, token).body["data"][1]["questions"], 0);
  Json empty = GetQuiz(token, std::to_string(subjects[1]["id"].get<int>()));
  EXPECT_EQ(empty["error_code"], 1);
}

TEST_F(QuizTest, QuizHasAtMostFiveQuestionsWithTheirFields) {
  std::string token = SignIn("ana@escola.test");
  // Nine questions are asked for and seven exist, so a result of five shows the server's own
  // limit.
  Json quiz = GetQuiz(token, "null", 9);
  ASSERT_EQ(quiz["error_code"], 0);
  ASSERT_EQ(quiz["data"].size(), 5u);
  std::set<int> ids;
  for (const Json& q : quiz["data"]) {
    ids.insert(q["id"].get<int>());
    for (const char* field : {"id", "No", "score", "text", "opt0", "opt1", "opt2", "opt3", "opt4",
                              "link", "subject", "image_filename", "multichoice", "answered"})
      EXPECT_TRUE(q.contains(field)) << field;
    // The player is told that a question has several right options, but not which ones.
    EXPECT_EQ(q["multichoice"], q["text"] == "Pares?");
    EXPECT_FALSE(q.contains("correct"));
  }
  // The set drops repeated ids, so a size of five proves that no question came twice.
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_TRUE(Post("user/login", {}, token).body["info"]["in_quiz"].get<bool>());
  // A subject that is neither a number nor "null" is a bad request. It is sent by another player
  // because Ana has a quiz open by now, which could be resumed instead.
  EXPECT_EQ(
      Post("quiz/get", {{"quiz_id", "abc"}, {"questions", "3"}}, SignIn("bia@escola.test")).status,
      400);
}

TEST_F(QuizTest, AnswersAreScoredFromTheOptionBits) {
  std::string token = SignIn("ana@escola.test");
  Json quiz = GetQuiz(token, "1");
  std::int64_t first = quiz["data"][0]["id"], second = quiz["data"][1]["id"],
               third = quiz["data"][2]["id"];
  EXPECT_EQ(Answer1(token, first, Correct(first)).body["score"], 10);
  // Flipping the lowest bit gives an answer that is wrong by exactly one option, whichever
  // question was drawn.
  EXPECT_EQ(Answer1(token, second, Correct(second) ^ 1).body["score"], 0);
  EXPECT_EQ(Answer1(token, third, Correct(third), true).body["score"], 5);  // searched
  // Answered already, or not part of this quiz: the client skips the question.
  EXPECT_EQ(Answer1(token, first, Correct(first)).code(), 3);
  // Question 7 belongs to the other subject, so it cannot be in this quiz.
  EXPECT_EQ(Answer1(token, 7, 1).code(), 3);
  Json info = Post("user/details", {}, token).body;
  // The two refused answers count nowhere. The searched one still counts as right although it
  // earned half the points.
  EXPECT_EQ(info["answers"], 3);
  EXPECT_EQ(info["right"], 2);
  EXPECT_EQ(info["wrong"], 1);
  // The condition "AND ?" is bound to 1 and so is true; it only gives the helper a value to bind.
  EXPECT_EQ(SqlInt("SELECT \"right\" FROM classes WHERE code = 'T6A' AND ?", 1), 2);
  // The class gets the sum of the three scores: 10 + 0 + 5.
  EXPECT_EQ(SqlInt("SELECT score FROM classes WHERE code = 'T6A' AND ?", 1), 15);
}

TEST_F(QuizTest, TheQuizInProgressResumesWithAnsweredAndScore) {
  std::string token = SignIn("ana@escola.test");
  Json quiz = GetQuiz(token, "1", 3);
  std::int64_t first = quiz["data"][0]["id"];
  Answer1(token, first, Correct(first));
  Json resumed = GetQuiz(token, "2", 5);  // another subject asked: the open quiz comes back
  ASSERT_EQ(resumed["data"].size(), 3u);
  // The same questions must come back in the same order, and three of them, although five were
  // asked for this time.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(resumed["data"][i]["id"], quiz["data"][i]["id"]);
  EXPECT_TRUE(resumed["data"][0]["answered"].get<bool>());
  EXPECT_EQ(resumed["data"][0]["score"], 10);
  EXPECT_FALSE(resumed["data"][1]["answered"].get<bool>());
}

TEST_F(QuizTest, PerfectQuizKeepsTheComboAndTakesTheCrown) {
  std::string ana = SignIn("ana@escola.test");
  // Gives Bia some power to be overtaken: Ana has 20 after her first round, which is more than 10.
  Sql("UPDATE users SET magic_power = 10 WHERE email = 'bia@escola.test'");
  for (int round = 0; round < 2; ++round) {
    Json quiz = GetQuiz(ana, "1", 2);
    for (const Json& q : quiz["data"]) Answer1(ana, q["id"], Correct(q["id"]));
    Json submit = Post("quiz/submit", {}, ana).body;
    // Two right answers at 10 points each.
    EXPECT_EQ(submit["total_score"], 20);
    EXPECT_FALSE(submit["combo_break"].get<bool>());
    EXPECT_TRUE(submit["is_king"].get<bool>());
  }
  Json info = Post("user/details", {}, ana).body;
  // The combo counts perfect quizzes, not right answers: four right answers in two quizzes make 2.
  EXPECT_EQ(info["combo"], 2);
  EXPECT_EQ(info["combo_max"], 2);
  EXPECT_EQ(info["combo_times"], 2);
  EXPECT_EQ(info["magic_power"], 40);
  EXPECT_EQ(info["experience"], 40);
  EXPECT_EQ(info["king_times"], 1);  // crowned once, kept the second time
  EXPECT_FALSE(info["in_quiz"].get<bool>());
  // Bia reads the feed, which shows that Ana's events reach another player. Only the presence of
  // each type is checked, not its order or number.
  Json feed = Post("social/feed", {}, SignIn("bia@escola.test")).body["data"];
  std::set<std::string> types;
  for (const Json& event : feed) types.insert(event["type"]);
  EXPECT_TRUE(types.count("combo"));
  EXPECT_TRUE(types.count("king"));
}

TEST_F(QuizTest, AWrongOrMissingAnswerBreaksTheCombo) {
  std::string token = SignIn("ana@escola.test");
  // Starting from a combo of 4 makes both effects visible: the current combo falls to 0 while the
  // best one stays at 4.
  Sql("UPDATE users SET combo = 4, combo_max = 4 WHERE email = 'ana@escola.test'");
  Json quiz = GetQuiz(token, "1", 2);
  Answer1(token, quiz["data"][0]["id"], Correct(quiz["data"][0]["id"]));
  Json submit = Post("quiz/submit", {}, token).body;  // second question never answered
  // The answered question keeps its 10 points; the missing one earns nothing and is enough to
  // break the combo.
  EXPECT_EQ(submit["total_score"], 10);
  EXPECT_TRUE(submit["combo_break"].get<bool>());
  Json info = Post("user/details", {}, token).body;
  EXPECT_EQ(info["combo"], 0);
  EXPECT_EQ(info["combo_max"], 4);
  EXPECT_EQ(Post("quiz/submit", {}, token).code(), 1);  // nothing left to submit
}

TEST_F(QuizTest, ConcurrentAnswersLoseNoCounterUpdate) {
  // All players are in one class, so every answer updates the same row. An update that read and
  // wrote back without protection would lose counts here.
  constexpr int kPlayers = 12;
  std::vector<std::string> tokens;
  for (int i = 0; i < kPlayers; ++i) {
    AddUser("p" + std::to_string(i) + "@escola.test", "student", "T6B", "P" + std::to_string(i));
    tokens.push_back(SignIn("p" + std::to_string(i) + "@escola.test"));
  }
  // Adds up the scores as the players were told them, to compare with what the class row stored.
  std::atomic<int> points{0};
  std::vector<std::thread> players;
  for (int i = 0; i < kPlayers; ++i) {
    // The index is copied because the loop changes it while threads start. The rest is captured by
    // reference and outlives the threads, which are joined below. A client for each thread lets
    // the requests overlap.
    players.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", port_);
      httplib::Headers auth = {{"Authorization", tokens[i]}};
      auto quiz = client.Post("/api/v03/quiz/get", auth,
                              httplib::Params{{"quiz_id", "1"}, {"questions", "5"}});
      // A thread without a reply just ends; its missing answers then show as a total below 60.
      if (!quiz) return;
      Json questions = Json::parse(quiz->body)["data"];
      for (const Json& q : questions) {
        // Everybody picks the first option, which is right in three of the six questions. With
        // five drawn, each player gets two or three right, so both counters are exercised.
        auto reply = client.Post("/api/v03/quiz/answer", auth,
                                 httplib::Params{{"question", std::to_string(q["id"].get<int>())},
                                                 {"answer", "1"},
                                                 {"searched", "False"}});
        if (reply) points += Json::parse(reply->body).value("score", 0);
      }
    });
  }
  for (auto& player : players) player.join();
  // Twelve players with five answers each must give 60, right and wrong together.
  EXPECT_EQ(SqlInt("SELECT \"right\" + wrong FROM classes WHERE code = 'T6B' AND ?", 1),
            kPlayers * 5);
  EXPECT_EQ(SqlInt("SELECT score FROM classes WHERE code = 'T6B' AND ?", 1), points.load());
  EXPECT_EQ(SqlInt("SELECT SUM(answers) FROM users WHERE email LIKE 'p%' AND ?", 1), kPlayers * 5);
}

TEST_F(QuizTest, ReportsAndRequestsAreStored) {
  std::string token = SignIn("ana@escola.test");
  EXPECT_EQ(Post("question/report", {{"id", "2"}, {"note", "A opção 3 está errada"}}, token).code(),
            0);
  EXPECT_EQ(SqlText("SELECT note FROM question_reports WHERE question_id = ?", 2),
            "A opção 3 está errada");
  // An id that is not a number is a bad request, not a report stored without a question.
  EXPECT_EQ(Post("question/report", {{"id", "x"}, {"note", ""}}, token).status, 400);
  EXPECT_EQ(Post("question/request_more", {}, token).code(), 0);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM question_requests WHERE ?", 1), 1);
}

TEST_F(QuizTest, PicturesAsRawFilesBase64AndTheStaticFolder) {
  // The import marks a picture declared with image_raw by an @ before its name. The image route
  // sends such a file as plain bytes and the other one as base64 text; %40 in the address is the
  // encoded @.
  std::int64_t raw_id = SqlInt(
      "SELECT id FROM questions WHERE image_filename = '@quadro.png' "
      "AND ?",
      1);
  std::int64_t b64_id = SqlInt(
      "SELECT id FROM questions WHERE image_filename = 'quadro.png' "
      "AND ?",
      1);
  auto raw = client_->Get(
      ("/api/v03/question/image?question_id=" + std::to_string(raw_id) + "&file_name=%40quadro.png")
          .c_str());
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->status, 200);
  EXPECT_EQ(raw->body, png_);
  auto text = client_->Get(
      ("/api/v03/question/image?question_id=" + std::to_string(b64_id) + "&file_name=quadro.png")
          .c_str());
  ASSERT_TRUE(text);
  // Base64 needs four characters for three bytes, so a buffer as long as the text is large enough.
  // It is cut to the real size after decoding.
  std::string decoded(text->body.size(), '\0');
  size_t size = 0;
  // No characters to ignore and no end pointer are given, so the whole reply must be valid base64:
  // a stray line break would make the call fail.
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                              text->body.c_str(), text->body.size(), nullptr, &size, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  decoded.resize(size);
  EXPECT_EQ(decoded, png_);
  // The static folder needs no question id and sends the bytes unchanged.
  auto folder = client_->Get("/api/v03/imgs/questions/quadro.png");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->body, png_);
  // A name that is not the question's picture, or a path, is not served.
  auto wrong = client_->Get(
      ("/api/v03/question/image?question_id=" + std::to_string(raw_id) + "&file_name=..%2Fgame.db")
          .c_str());
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 404);
  auto missing = client_->Get("/api/v03/imgs/questions/nada.png");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(QuizTest, ImportKeepsTheTagsForReportsGroupedByThem) {
  // Sorting by tag puts the empty one first, which fixes the order of the rows compared below. The
  // groups add up to the seven questions imported.
  Server::Statement* groups =
      db_.Prepare("SELECT tag, COUNT(*) FROM questions GROUP BY tag ORDER BY tag");
  ASSERT_TRUE(groups);
  std::vector<std::pair<std::string, int>> rows;
  while (groups->Step()) rows.emplace_back(groups->Text(0), static_cast<int>(groups->Int(1)));
  // Untagged questions keep an empty tag.
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{{"", 5}, {"6:EF06MA03", 2}}));
}

TEST_F(QuizTest, ImportRefusesABrokenBankWhole) {
  // Each bank breaks one rule: not JSON, a single option, a right option past the end of the list,
  // a picture path leaving the folder, a tag that is not text, and a question without text. The
  // last one follows a valid question, so an import that stored rows as it went would leave that
  // one behind.
  struct Case {
    const char* bank;
  } cases[] = {{"not json"},
               {R"({"subjects": [{"name": "X", "questions": [{"text": "a", "options": ["1"],
                 "correct": [0]}]}]})"},
               {R"({"subjects": [{"name": "X", "questions": [{"text": "a", "options": ["1", "2"],
                 "correct": [2]}]}]})"},
               {R"({"subjects": [{"name": "X", "questions": [{"text": "a", "options": ["1", "2"],
                 "correct": [0], "image": "../x.png"}]}]})"},
               {R"({"subjects": [{"name": "X", "questions": [{"text": "a", "options": ["1", "2"],
                 "correct": [0], "tag": 6}]}]})"},
               {R"({"subjects": [{"name": "Y", "questions": [{"text": "ok", "options": ["1", "2"],
                 "correct": [0]}, {"options": ["1", "2"], "correct": [0]}]}]})"}};
  // Counted before the loop, so that a row left by any of the banks shows at the end.
  std::int64_t before = SqlInt("SELECT COUNT(*) FROM questions WHERE ?", 1);
  for (const Case& c : cases)
    EXPECT_NE(Server::ImportQuestions(db_, c.bank, dir_.string()), "") << c.bank;
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM questions WHERE ?", 1), before);
}

}  // namespace
}  // namespace ServerTests
