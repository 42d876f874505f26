/*
 * Runs a player's quiz and serves the question images. The quiz lives in the quiz_items table:
 * quiz/get draws questions or resumes the open quiz, quiz/answer scores them one at a time, and
 * quiz/submit turns the sum into magic power, updates the crowns and deletes the items. Answers
 * are also kept in the answers table, which stops a question from being drawn again. The two image
 * functions stand apart from this: they use a read connection and do not touch the quiz.
 */
#include <sodium.h>

#include <algorithm>

#include "server/routes.h"

namespace Server {
namespace {

constexpr int kMaxQuizQuestions = 5;
// The most a quiz can bring is 5 x 10 = 50, with every answer right and none searched.
constexpr int kRightScore = 10;
constexpr int kSearchedScore = 5;  // a right answer found by searching counts half

// Counts, for each subject, the questions the player has no answer on record for. A wrong answer
// is on record too, so it lowers the count. A subject with none left is still listed, with 0.
Reply QuizAvailable(Session& s, const Form&) {
  Statement* query = s.db.Prepare(
      "SELECT sj.id, sj.name, (SELECT COUNT(*) FROM questions q WHERE q.subject_id = sj.id AND "
      "NOT EXISTS (SELECT 1 FROM answers a WHERE a.user_id = ? AND a.question_id = q.id)) "
      "FROM subjects sj ORDER BY sj.id");
  if (!query) return InternalError();
  query->Bind(1, s.user_id);
  Json data = Json::array();
  while (query->Step())
    data.push_back({{"id", query->Int(0)}, {"name", query->Text(1)}, {"questions", query->Int(2)}});
  return Ok({{"data", data}});
}

// A question of the quiz in progress, copied out of the database so that its JSON can be built
// after the writer has moved on.
struct QuizRow {
  // The right choices are held in "correct" as bits of one number. QuestionJson sends only whether
  // more than one bit is set: 5 is 101 in binary, has two bits and makes a multiple-choice
  // question. The number itself is not sent, as it would give the answer away.
  std::int64_t id = 0, correct = 0, answered = 0, score = 0;
  std::string text, options[5], link, subject, image_filename;
};

Json QuestionJson(const QuizRow& row, int number) {
  return {{"id", row.id},
          {"No", number},
          {"text", row.text},
          {"opt0", row.options[0]},
          {"opt1", row.options[1]},
          {"opt2", row.options[2]},
          {"opt3", row.options[3]},
          {"opt4", row.options[4]},
          {"link", row.link},
          {"subject", row.subject},
          {"image_filename", row.image_filename},
          {"multichoice", __builtin_popcountll(row.correct) > 1},
          {"answered", row.answered != 0},
          {"score", row.score}};
}

// Returns the player's items in the order in which they were drawn, answered ones included, so a
// resumed quiz can show the scores so far. An empty result means to QuizGet that no quiz is open.
std::vector<QuizRow> CurrentQuiz(Database& db, std::int64_t user_id) {
  Statement* query = db.Prepare(
      "SELECT q.id, q.text, q.opt0, q.opt1, q.opt2, q.opt3, q.opt4, q.link, sj.name, "
      "q.image_filename, q.correct, i.answered, i.score FROM quiz_items i "
      "JOIN questions q ON q.id = i.question_id JOIN subjects sj ON sj.id = q.subject_id "
      "WHERE i.user_id = ? ORDER BY i.position");
  std::vector<QuizRow> rows;
  if (!query) return rows;
  query->Bind(1, user_id);
  while (query->Step()) {
    QuizRow& row = rows.emplace_back();
    row.id = query->Int(0);
    row.text = query->Text(1);
    // Columns 2 to 6 are the five options. The fixed numbers here follow the select list above, so
    // a column added in the middle shifts the later ones.
    for (int i = 0; i < 5; ++i) row.options[i] = query->Text(2 + i);
    row.link = query->Text(7);
    row.subject = query->Text(8);
    row.image_filename = query->Text(9);
    row.correct = query->Int(10);
    row.answered = query->Int(11);
    row.score = query->Int(12);
  }
  return rows;
}

// The rows move into the function, which then depends on neither the database nor the session.
// Each number is the list's size before the question is added, plus 1, so the numbering starts at
// 1.
Reply QuizReply(std::vector<QuizRow> rows) {
  return OkBuiltLater([rows = std::move(rows)] {
    Json data = Json::array();
    for (const QuizRow& row : rows)
      data.push_back(QuestionJson(row, static_cast<int>(data.size()) + 1));
    return Json{{"data", data}};
  });
}

// Unanswered questions of one subject (or all), in random order.
std::vector<std::int64_t> DrawQuestions(Database& db, std::int64_t user_id,
                                        std::optional<std::int64_t> subject, int count) {
  // A NULL as the first parameter makes the subject test true for every question. The cast gives
  // that NULL a type, which PostgreSQL needs to make sense of the comparison.
  Statement* query = db.Prepare(
      "SELECT q.id FROM questions q WHERE (CAST(?1 AS BIGINT) IS NULL OR q.subject_id = ?1) "
      "AND NOT EXISTS "
      "(SELECT 1 FROM answers a WHERE a.user_id = ?2 AND a.question_id = q.id)");
  std::vector<std::int64_t> ids;
  if (!query) return ids;
  if (subject)
    query->Bind(1, *subject);
  else
    query->BindNull(1);
  query->Bind(2, user_id);
  while (query->Step()) ids.push_back(query->Int(0));
  // A Fisher-Yates shuffle: from the last place down, each place swaps with a random one at or
  // before it, which makes every order equally likely. Four ids take three swaps.
  for (size_t i = ids.size(); i > 1; --i)
    std::swap(ids[i - 1], ids[randombytes_uniform(static_cast<uint32_t>(i))]);
  // The cut comes after the shuffle; before it, the same first ids of the query would be asked
  // each time.
  if (ids.size() > static_cast<size_t>(count)) ids.resize(count);
  return ids;
}

Reply QuizGet(Session& s, const Form& form) {
  if (!LockUser(s.db, s.user_id)) return InternalError();  // one quiz for two requests at once
  // Read under the lock, so a second request finds the items the first one stored and does not
  // draw another set.
  std::vector<QuizRow> current = CurrentQuiz(s.db, s.user_id);
  if (!current.empty()) return QuizReply(std::move(current));  // resume the quiz in progress
  // The form is read only when no quiz is open. A player who asks for another subject in mid-quiz
  // gets the open quiz back.
  auto quiz_text = FormText(form, "quiz_id", 16);
  auto count = FormInt(form, "questions");
  if (!quiz_text || !count) return MissingField("quiz_id/questions");
  std::optional<std::int64_t> subject;
  // The text "null" asks for questions from all subjects; otherwise the field must be the number
  // of a subject.
  if (*quiz_text != "null") {
    subject = FormInt(form, "quiz_id");
    if (!subject) return MissingField("quiz_id");
  }
  // The count is brought into range, not refused: 0 and -3 become 1, and 20 becomes 5. Fewer
  // questions come back when the subject has fewer left.
  int wanted = static_cast<int>(std::clamp<std::int64_t>(*count, 1, kMaxQuizQuestions));
  std::vector<std::int64_t> ids = DrawQuestions(s.db, s.user_id, subject, wanted);
  if (ids.empty()) return Fail(kGameError, "Não há mais perguntas disponíveis neste tema.");
  Statement* insert =
      s.db.Prepare("INSERT INTO quiz_items(user_id, position, question_id) VALUES (?, ?, ?)");
  if (!insert) return InternalError();
  for (size_t i = 0; i < ids.size(); ++i) {
    // One statement serves all the rows and must be reset before it is bound again.
    insert->Reset();
    if (!insert->Bind(1, s.user_id).Bind(2, static_cast<int>(i)).Bind(3, ids[i]).Run())
      return InternalError();
  }
  // Read back from the database, so a new quiz and a resumed one reach the client by the same path
  // and in the same form.
  return QuizReply(CurrentQuiz(s.db, s.user_id));
}

// The first parameter is 1 or 0, so one statement covers both cases: a right answer adds 1 to
// "right" and 0 to "wrong", a wrong one the reverse. A wrong answer ends the combo at once, but a
// right one leaves it alone, as QuizSubmit raises it. The score goes to the classes here; the
// player's own share waits for QuizSubmit.
void CountAnswer(Database& db, std::int64_t user_id, bool right, int score) {
  // Counters move inside the database, so concurrent answers never overwrite each other.
  Statement* user = db.Prepare(
      "UPDATE users SET answers = answers + 1, \"right\" = \"right\" + ?1, wrong = wrong + (1 - "
      "?1), "
      "combo = CASE WHEN ?1 = 1 THEN combo ELSE 0 END WHERE id = ?2");
  if (user) user->Bind(1, right ? 1 : 0).Bind(2, user_id).Run();
  // Class by class: an IN (SELECT ...) would build a temporary table on every answer.
  for (std::int64_t class_id : UserClassIds(db, user_id)) {
    // Each class of the player receives the full score: 10 points in two classes add 10 to both.
    Statement* classes = db.Prepare(
        "UPDATE classes SET \"right\" = \"right\" + ?1, wrong = wrong + (1 - ?1), score = score + "
        "?2 "
        "WHERE id = ?3");
    if (classes) classes->Bind(1, right ? 1 : 0).Bind(2, score).Bind(3, class_id).Run();
  }
}

Reply QuizAnswer(Session& s, const Form& form) {
  auto question = FormInt(form, "question");
  auto answer = FormInt(form, "answer");
  auto searched_text = FormText(form, "searched", 8);
  if (!question || !answer || !searched_text) return MissingField("question/answer/searched");
  bool searched = *searched_text == "True" || *searched_text == "1";
  Statement* item = s.db.Prepare(
      "SELECT i.answered, q.correct FROM quiz_items i JOIN questions q ON q.id = i.question_id "
      "WHERE i.user_id = ? AND i.question_id = ?");
  if (!item) return InternalError();
  if (!item->Bind(1, s.user_id).Bind(2, *question).Step())
    return Fail(kSkipQuestion, "Esta pergunta não faz parte do seu treino.");
  if (item->Int(0) != 0) return Fail(kSkipQuestion, "Esta pergunta já foi respondida.");
  // The answer must equal the whole number of bits stored as correct. With 5 stored, an answer of
  // 4 names one of the two right choices and still counts as wrong.
  bool right = *answer == item->Int(1);
  int score = right ? (searched ? kSearchedScore : kRightScore) : 0;
  // Marked only if still open: of two answers at once (other servers) only one scores.
  Statement* mark = s.db.Prepare(
      "UPDATE quiz_items SET answered = 1, score = ? WHERE user_id = ? AND question_id = ? "
      "AND answered = 0");
  // One row is kept for each player and question; a later answer replaces the score and time of
  // the earlier one.
  Statement* record = s.db.Prepare(
      "INSERT INTO answers(user_id, question_id, score, searched) VALUES (?, ?, ?, ?) "
      "ON CONFLICT(user_id, question_id) DO UPDATE SET score = excluded.score, "
      "searched = excluded.searched, created_at = excluded.created_at");
  if (!mark || !record) return InternalError();
  if (!mark->Bind(1, score).Bind(2, s.user_id).Bind(3, *question).Run()) return InternalError();
  // Changes() must be asked before the next write runs. The request that marked no row stops here,
  // so it neither overwrites the record nor counts the answer twice.
  if (s.db.Changes() != 1) return Fail(kSkipQuestion, "Esta pergunta já foi respondida.");
  record->Bind(1, s.user_id).Bind(2, *question).Bind(3, score).Bind(4, searched ? 1 : 0).Run();
  CountAnswer(s.db, s.user_id, right, score);
  return Ok({{"score", score}});
}

// The best player (magic power, then the earliest account) of each class of the user wears the
// crown; returns true when the user took a crown now.
bool UpdateKings(Database& db, std::int64_t user_id) {
  bool crowned = false;
  for (std::int64_t class_id : UserClassIds(db, user_id)) {
    // Written so that SQLite walks the magic power index and stops at the first member.
    Statement* best = db.Prepare(
        "SELECT u.id FROM users u WHERE u.role_id = 2 AND EXISTS (SELECT 1 FROM memberships m "
        "WHERE m.user_id = u.id AND m.class_id = ?) ORDER BY u.magic_power DESC, u.id ASC "
        "LIMIT 1");
    // A class without a player of role 2 is passed over and its king_id stays as it is.
    if (!best || !best->Bind(1, class_id).Step()) continue;
    std::int64_t king = best->Int(0);
    // The last condition leaves an unchanged king alone. No row changes then, so a player who
    // already wears the crown does not count as newly crowned.
    Statement* update = db.Prepare("UPDATE classes SET king_id = ? WHERE id = ? AND king_id <> ?");
    if (!update || !update->Bind(1, king).Bind(2, class_id).Bind(3, king).Run()) continue;
    if (db.Changes() > 0 && king == user_id) crowned = true;
  }
  return crowned;
}

// Closes the quiz and pays it out. Order matters: the sum is read before the items are deleted,
// and the magic power is raised before UpdateKings compares the players.
Reply QuizSubmit(Session& s, const Form&) {
  if (!LockUser(s.db, s.user_id)) return InternalError();  // one reward for two submits at once
  Statement* summary = s.db.Prepare(
      "SELECT COUNT(*), COALESCE(SUM(score), 0), COALESCE(SUM(CASE WHEN score > 0 THEN 1 ELSE 0 "
      "END), 0) FROM quiz_items "
      "WHERE user_id = ?");
  if (!summary || !summary->Bind(1, s.user_id).Step()) return InternalError();
  std::int64_t count = summary->Int(0), total = summary->Int(1), right = summary->Int(2);
  if (count == 0) return Fail(kGameError, "Nenhum treino em andamento.");
  // An unanswered question has no score, so it counts against the combo like a wrong one: four
  // right out of five break it. A searched answer scores 5 and counts as right.
  bool combo_break = right < count;
  // The expressions all see the row as it was before the update, so "combo + 1" is the new combo
  // in each place. A combo of 3 with a maximum of 3 becomes 4 and 4; with a maximum of 9, the 9
  // stays.
  Statement* user = s.db.Prepare(
      "UPDATE users SET magic_power = magic_power + ?1, experience = experience + ?1, "
      "combo = CASE WHEN ?2 THEN 0 ELSE combo + 1 END, "
      "combo_times = combo_times + CASE WHEN ?2 THEN 0 ELSE 1 END, "
      "combo_max = CASE WHEN ?2 OR combo_max > combo + 1 THEN combo_max ELSE combo + 1 END "
      "WHERE id = ?3");
  Statement* clear = s.db.Prepare("DELETE FROM quiz_items WHERE user_id = ?");
  if (!user || !clear) return InternalError();
  user->Bind(1, total).Bind(2, combo_break ? 1 : 0).Bind(3, s.user_id).Run();
  clear->Bind(1, s.user_id).Run();
  std::string name = DisplayName(s.db, s.user_id);
  // The quota holds back only the feed line; the reward above is already written and is kept
  // either way.
  if (!combo_break)
    if (WithinQuota(s, Quota::FeedEvent))
      AddFeedEvent(s.db, s.user_id, "combo", name + " acertou todas as perguntas de um treino!");
  if (UpdateKings(s.db, s.user_id)) {
    // Raised once for a submit, even when the player took the crown of two classes with it.
    Statement* times = s.db.Prepare("UPDATE users SET king_times = king_times + 1 WHERE id = ?");
    if (times) times->Bind(1, s.user_id).Run();
    if (WithinQuota(s, Quota::FeedEvent))
      AddFeedEvent(s.db, s.user_id, "king", name + " conquistou a coroa da turma!");
  }
  // Read after the crowns are settled, so "is_king" is current. It is also true for a crown won
  // earlier.
  Json user_now = UserJson(s.db, s.user_id);
  return Ok(
      {{"total_score", total}, {"combo_break", combo_break}, {"is_king", user_now["is_king"]}});
}

Reply QuestionReport(Session& s, const Form& form) {
  auto id = FormInt(form, "id");
  auto note = FormText(form, "note", 2000);
  if (!id || !note) return MissingField("id/note");
  // Two limits apply: how often a player reports, and how many reports are stored for them in
  // total. The rows are counted only when the first limit lets the request through.
  if (!WithinQuota(s, Quota::QuestionReport) ||
      StoredRows(s.db, "SELECT COUNT(*) FROM question_reports WHERE user_id = ?", s.user_id) >=
          kMostStoredReports)
    return TooManyRequests();
  Statement* insert =
      s.db.Prepare("INSERT INTO question_reports(user_id, question_id, note) VALUES (?, ?, ?)");
  if (!insert || !insert->Bind(1, s.user_id).Bind(2, *id).Bind(3, *note).Run())
    return InternalError();
  return Ok();
}

Reply RequestMore(Session& s, const Form&) {
  // Shares the quota of question reports, so both routes draw on the same limit.
  if (!WithinQuota(s, Quota::QuestionReport)) return TooManyRequests();
  Statement* insert = s.db.Prepare("INSERT INTO question_requests(user_id) VALUES (?)");
  if (!insert || !insert->Bind(1, s.user_id).Run()) return InternalError();
  return Ok({{"message", "Pedido enviado aos professores."}});
}

// The column holds binary data; the string carries it with its length, so zero bytes inside are no
// problem. No result means there is no such image.
std::optional<std::string> ImageBytes(Database& db, const std::string& file_name) {
  Statement* query = db.Prepare("SELECT data FROM question_images WHERE file_name = ?");
  if (!query || !query->Bind(1, file_name).Step()) return std::nullopt;
  return query->Text(0);
}

std::string Base64(const std::string& bytes) {
  // The length from sodium includes the terminating zero: three bytes give four characters and a
  // length of 5, cut to 4 below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::string ImageType(const std::string& name) {
  auto ends = [&](const char* suffix) {
    std::string s(suffix);
    // The length is compared first, because the subtraction would wrap round for a name shorter
    // than the suffix.
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  return ends(".jpg") || ends(".jpeg") ? "image/jpeg" : "image/png";
}

}  // namespace

// Only the list of subjects is read-only. QuizGet also writes, since it stores the questions it
// draws, so it must not be marked Mode::Reads.
std::vector<Route> QuizRoutes() {
  return {
      {"quiz/available", Access::Player, QuizAvailable, Mode::Reads},
      {"quiz/get", Access::Player, QuizGet},
      {"quiz/answer", Access::Player, QuizAnswer},
      {"quiz/submit", Access::Player, QuizSubmit},
      {"question/report", Access::Player, QuestionReport},
      {"question/request_more", Access::Player, RequestMore},
  };
}

// Sends an image only under the name its question holds. The leading "@" is part of that name in
// the questions table but not in question_images: "@map.png" is compared whole, then looked up as
// "map.png" and sent as raw bytes. A name without it is sent as Base64 text.
Reply Api::QuestionImage(const Form& query) {
  auto id = FormInt(query, "question_id");
  auto name = FormText(query, "file_name", 200);
  if (!id || !name || name->empty()) return MissingField("question_id/file_name");
  Database& db = Reader();
  Transaction transaction(db, false);
  Statement* question = db.Prepare("SELECT image_filename FROM questions WHERE id = ?");
  // An unknown question and a name that does not match it get the same 404 as a missing image.
  if (!question || !question->Bind(1, *id).Step() || question->Text(0) != *name)
    return Fail(kBadInput, "Imagem não encontrada.", 404);
  // The first character can be read because an empty name was refused above.
  bool raw = (*name)[0] == '@';
  auto bytes = ImageBytes(db, raw ? name->substr(1) : *name);
  if (!bytes) return Fail(kBadInput, "Imagem não encontrada.", 404);
  if (raw) return {200, *bytes, ImageType(*name)};
  return {200, Base64(*bytes), "text/plain; charset=us-ascii"};
}

// Needs no question and always sends raw bytes, with or without the "@". The name is tested for
// being empty before its first character is read.
Reply Api::StaticImage(const std::string& file_name) {
  Database& db = Reader();
  Transaction transaction(db, false);
  std::string name = !file_name.empty() && file_name[0] == '@' ? file_name.substr(1) : file_name;
  auto bytes = ImageBytes(db, name);
  if (!bytes) return Fail(kBadInput, "Imagem não encontrada.", 404);
  return {200, *bytes, ImageType(name)};
}

}  // namespace Server
