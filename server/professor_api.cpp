/*
 * Answers requests under /professor: a JSON API for teachers and administrators, a redirect from
 * the bare root, and the page's own files. Serve sends API paths to ServeApi, which picks a route
 * from a table, checks session, role and CSRF token, parses the body if the route wants JSON, then
 * runs the handler inside an exception guard. What a handler needs travels in one Call. Handlers
 * check access through Api::Reader before they change data through Api::Writer, and helpers that
 * may refuse return an optional Reply, where an empty one means carry on.
 */
#include "server/professor_api.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>
#include <sstream>

#include "server/content.h"
#include "server/csv.h"
#include "server/database.h"
#include "server/gift.h"
#include "server/log.h"
#include "server/professor_files.h"
#include "server/professor_sessions.h"
#include "server/reports.h"
#include "server/routes.h"
#include "server/student_import.h"
#include "server/teacher_commands.h"

namespace Server {
namespace {

constexpr char kCookie[] = "zk_professor";
constexpr char kRoot[] = "/professor";
constexpr char kApi[] = "/professor/api/";
constexpr int kLargestBonus = 1000;

// The name a teacher knows a student by.
constexpr char kNameSql[] =
    "CASE WHEN u.name <> '' THEN u.name WHEN u.nickname <> '' THEN u.nickname "
    "ELSE COALESCE(u.username, u.email) END";

Reply JsonReply(const Json& body, int status = 200) {
  // The replace handler turns invalid UTF-8 in stored names or texts into U+FFFD; the default
  // handler would throw and lose the whole reply.
  Reply reply(status, body.dump(-1, ' ', false, Json::error_handler_t::replace));
  AddPageHeaders(reply, true);
  return reply;
}

Reply Erro(int status, const std::string& message, int line = 0) {
  // The line goes out as a separate number only when it is positive, so 0 means that no line of an
  // uploaded file is to blame.
  Json body{{"erro", message}};
  if (line > 0) body["linha"] = line;
  return JsonReply(body, status);
}

Reply NoSession() {
  return Erro(401, "Sessão expirada ou inexistente. Entre novamente.");
}
Reply StudentsRefused() {
  return Erro(403, "Esta página é só para professores.");
}
Reply DatabaseFailed() {
  return Erro(500, "Erro interno do servidor.");
}

bool IsStaffRole(int role) {
  return role == kRoleAdmin || role == kRoleProf;
}

std::string CookieHeader(const std::string& value, int seconds, bool secure) {
  // Path and name must stay the same for setting and clearing: a browser replaces a cookie only
  // when both match. SignOut relies on this when it sends an empty value with Max-Age=0, which
  // makes the browser drop the cookie.
  return std::string(kCookie) + "=" + value + "; Path=/professor; HttpOnly; SameSite=Strict; " +
         "Max-Age=" + std::to_string(seconds) + (secure ? "; Secure" : "");
}

// "linha N: ..." of the student import's messages.
int LineOf(const std::string& message) {
  int line = 0;
  // Six is the length of "linha ". Parsing stops at the first non-digit, so "linha 12: nome vazio"
  // gives 12; a message without the prefix, or without digits after it, leaves 0.
  if (message.rfind("linha ", 0) == 0)
    std::from_chars(message.data() + 6, message.data() + message.size(), line);
  return line;
}

std::optional<std::int64_t> IdOf(const std::string& text) {
  std::int64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The whole text must be a positive number that fits 64 bits: "12" passes, while "", "12a",
  // "+12", "0" and "-3" are refused. Requiring `end` to reach the end of the text is what catches
  // "12a".
  if (ec != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
  return id;
}

// A text field of the body: absent gives `fallback`, a wrong type or size nothing.
std::optional<std::string> Text(const Json& body, const char* key, size_t most,
                                std::optional<std::string> fallback = std::nullopt) {
  auto found = body.find(key);
  // An explicit null counts as absent. Without a fallback the field is therefore required; with a
  // fallback of "" an empty optional can only mean a wrong type or too long a text, and callers
  // report it as a bad field.
  if (found == body.end() || found->is_null()) return fallback;
  // The limit counts bytes, not characters, so an accented letter in UTF-8 uses two of them.
  if (!found->is_string() || found->get_ref<const std::string&>().size() > most)
    return std::nullopt;
  return found->get<std::string>();
}

Reply BadField(const char* key) {
  return Erro(400, std::string("Campo ausente ou inválido: ") + key + ".");
}

// Everything a handler gets for one request. It refers to the request and the Api without owning
// them, so it must not outlive ServeApi. ServeApi fills `caller` before it runs any handler but
// SignIn, and `body` is an object in every handler.
struct Call {
  const HttpRequest& request;
  Api& api;
  PageSession caller;
  std::vector<std::string> params;  // the '*' parts of the route, in order
  Json body;
  bool Admin() const { return caller.role_id == kRoleAdmin; }
};

Json SessionJson(const PageSession& session) {
  // Both callers have already refused anyone who isn't staff, so a role other than administrator
  // can only be a teacher here.
  return {{"nome", session.name},
          {"papel", session.role_id == kRoleAdmin ? "administrador" : "professor"},
          {"csrf", session.csrf}};
}

Reply SignIn(Call& call) {
  auto login = Text(call.body, "login", 120);
  auto password = Text(call.body, "senha", 256);
  if (!login || !password || login->empty()) return Erro(400, "Informe o usuário e a senha.");
  // Only these two fields are copied from the body, so a browser can't supply the "@" keys itself.
  // VerifySignIn uses the form both ways: "@peer" goes in, and "@wait" or "@user" is read from it
  // afterwards.
  Form form{{"email", *login}, {"password", *password}, {"@peer", call.request.peer}};
  VerifySignIn(call.api.Reader(), call.api.SignIns(), form);
  if (auto wait = form.find("@wait"); wait != form.end())
    return Erro(429, "Muitas tentativas erradas. Tente de novo em " + wait->second + " segundos.");
  // If the check left no "@user", the lookup creates an empty text, which IdOf refuses, so a
  // failed sign-in ends in the 401 below.
  std::optional<std::int64_t> user = IdOf(form["@user"]);
  if (!user) return Erro(401, "Usuário ou senha incorretos.");
  Database& db = call.api.Writer();
  Transaction transaction(db);
  Statement* role = db.Prepare("SELECT role_id FROM users WHERE id = ?");
  if (!role || !role->Bind(1, *user).Step()) return DatabaseFailed();
  // The role is tested before a session is opened, so a student with a correct password gets a 403
  // and no session.
  if (!IsStaffRole(static_cast<int>(role->Int(0)))) return StudentsRefused();
  NewPageSession opened = OpenPageSession(db, *user);
  // The new session is read back by its cookie to get the name, role and CSRF token for the reply.
  // The cookie value travels only in the Set-Cookie header, the token only in the JSON body, from
  // which the page must take it to send with later changes.
  std::optional<PageSession> session = FindPageSession(db, opened.cookie);
  if (!session) {
    transaction.Fail();
    return DatabaseFailed();
  }
  Reply reply = JsonReply(SessionJson(*session));
  reply.headers.emplace_back(
      "Set-Cookie", CookieHeader(opened.cookie, kProfessorSessionSeconds, call.request.secure));
  return reply;
}

Reply CurrentSession(Call& call) {
  return JsonReply(SessionJson(call.caller));
}

Reply SignOut(Call& call) {
  Database& db = call.api.Writer();
  Transaction transaction(db);
  if (!ClosePageSession(db, CookieValue(call.request.cookie, kCookie))) return DatabaseFailed();
  Reply reply = JsonReply(Json::object());
  reply.headers.emplace_back("Set-Cookie", CookieHeader("", 0, call.request.secure));
  return reply;
}

bool Teaches(Database& db, const Call& call, std::int64_t class_id) {
  // An administrator passes without a membership lookup; a teacher must be a member of the class.
  return call.Admin() || IsMember(db, call.caller.user_id, class_id);
}

// The class of the route's code when the caller may reach it; otherwise the refusal.
std::optional<Reply> ReachClass(Database& db, const Call& call, ClassSummary& out) {
  // Existence is tested before access, so an unknown code gives 404 and a known class of another
  // teacher 403. `out` is already filled when the 403 is returned, so use it only when no refusal
  // comes back. The route must contain a '*', or at(0) throws.
  if (!LookUpClass(db, call.params.at(0), out)) return Erro(404, "Turma não encontrada.");
  if (!Teaches(db, call, out.id)) return Erro(403, "Você não dá aula nesta turma.");
  return std::nullopt;
}

Reply Classes(Call& call) {
  Database& db = call.api.Reader();
  // One snapshot covers the class list and the membership test made for each class in it.
  Transaction snapshot(db, false);
  std::vector<ClassSummary> classes;
  if (!ListClasses(db, classes).empty()) return DatabaseFailed();
  Json list = Json::array();
  for (const ClassSummary& c : classes)
    if (Teaches(db, call, c.id))
      list.push_back({{"codigo", c.code}, {"nome", c.name}, {"alunos", c.students}});
  return JsonReply(list);
}

Reply ClassReport(Call& call) {
  Database& db = call.api.Reader();
  Transaction snapshot(db, false);
  ClassSummary summary;
  if (auto refusal = ReachClass(db, call, summary)) return *refusal;
  ClassResults results;
  // Reports are asked for by the code LookUpClass stored in the summary, not by the text in the
  // URL.
  if (std::string error = ReportClass(db, summary.code, results); !error.empty())
    return Erro(500, error);
  Json students = Json::array();
  for (const StudentResults& s : results.students) {
    Json subjects = Json::array();
    for (const SubjectTally& tally : s.subjects)
      subjects.push_back({{"certas", tally.right}, {"erradas", tally.wrong}});
    students.push_back({{"id", s.id},
                        {"nome", s.name},
                        {"usuario", s.username},
                        {"poder", s.magic_power},
                        {"nivel", s.level},
                        {"materias", subjects},
                        {"ultima_atividade", s.last_activity}});
  }
  return JsonReply({{"turma", {{"codigo", summary.code}, {"nome", summary.name}}},
                    {"materias", results.subjects},
                    {"alunos", students}});
}

Reply ClassReportCsv(Call& call) {
  Database& db = call.api.Reader();
  Transaction snapshot(db, false);
  ClassSummary summary;
  if (auto refusal = ReachClass(db, call, summary)) return *refusal;
  std::ostringstream out, err;
  if (ReportClassCommand(db, summary.code, true, out, err) != 0) return Erro(500, err.str());
  // Only letters and digits of the code enter the file name, so a quote or line break can't break
  // the header: a code "7-A 2" gives "turma-7A2.csv". The cast is needed because isalnum is
  // undefined for negative char values.
  std::string file;
  for (char c : summary.code)
    if (std::isalnum(static_cast<unsigned char>(c))) file += c;
  Reply reply(200, out.str(), "text/csv; charset=utf-8");
  AddPageHeaders(reply, true);
  reply.headers.emplace_back("Content-Disposition",
                             "attachment; filename=\"turma-" + file + ".csv\"");
  return reply;
}

Reply ClassMembers(Call& call) {
  Database& db = call.api.Reader();
  Transaction snapshot(db, false);
  ClassSummary summary;
  if (auto refusal = ReachClass(db, call, summary)) return *refusal;
  std::vector<AccountSummary> members;
  if (std::string error = ListClassMembers(db, summary.code, members); !error.empty())
    return Erro(500, error);
  Json list = Json::array();
  for (const AccountSummary& m : members)
    list.push_back({{"id", m.id},
                    {"nome", m.name},
                    {"usuario", m.username},
                    {"email", m.email},
                    {"papel", m.role}});
  return JsonReply(list);
}

// The class may be reached; its code as stored.
std::optional<Reply> CheckClass(Call& call, std::string& code) {
  Database& db = call.api.Reader();
  // The snapshot ends when this returns, before the caller asks for the writer, so no read
  // transaction stays open during the import. The code is copied out for that reason.
  Transaction snapshot(db, false);
  ClassSummary summary;
  if (auto refusal = ReachClass(db, call, summary)) return refusal;
  code = summary.code;
  return std::nullopt;
}

Json ImportedJson(const ImportedStudent& s) {
  Json out{{"id", s.id}, {"nome", s.name}, {"usuario", s.username}};
  // The password key is left out when the import returned none, so a client must not expect it in
  // each reply.
  if (!s.password.empty()) out["senha"] = s.password;
  return out;
}

Reply AddStudent(Call& call) {
  auto name = Text(call.body, "nome", 120);
  // These three are optional and fall back to "", which goes into the row as an empty cell.
  auto username = Text(call.body, "usuario", 64, "");
  auto email = Text(call.body, "email", 120, "");
  auto password = Text(call.body, "senha", 256, "");
  if (!name || name->empty()) return BadField("nome");
  if (!username || !email || !password) return BadField("usuario/email/senha");
  std::string code;
  if (auto refusal = CheckClass(call, code)) return *refusal;
  // One row of the spreadsheet import: the same rules for one student as for a class.
  const std::string csv = CsvLine({"nome", "usuario", "email", "senha"}) +
                          CsvLine({*name, *username, *email, *password});
  StudentImport result = ImportStudents(call.api.Writer(), code, csv);
  if (!result.error.empty()) {
    // The teacher filled in a form, not a file, so the row number would mean nothing: "linha 2:
    // Nome repetido" is shown as "Nome repetido". Messages without that prefix are passed on
    // whole.
    const std::string& e = result.error;
    return Erro(
        400, LineOf(e) > 0 && e.find(": ") != std::string::npos ? e.substr(e.find(": ") + 2) : e);
  }
  // One row went in, so any other number of students is answered as an internal error, and front()
  // below has an element to return.
  if (result.students.size() != 1) return DatabaseFailed();
  return JsonReply({{"aluno", ImportedJson(result.students.front())}});
}

Reply ImportClass(Call& call) {
  std::string code;
  if (auto refusal = CheckClass(call, code)) return *refusal;
  // The request body is the spreadsheet text itself, which is why this route is marked Raw. On an
  // error the message stays whole and its line number is also sent apart in "linha".
  StudentImport result = ImportStudents(call.api.Writer(), code, call.request.body);
  if (!result.error.empty()) return Erro(400, result.error, LineOf(result.error));
  Json list = Json::array();
  for (const ImportedStudent& s : result.students)
    list.push_back({{"nome", s.name}, {"usuario", s.username}, {"senha", s.password}});
  return JsonReply({{"alunos", list}});
}

Reply NewStudentPassword(Call& call) {
  std::optional<std::int64_t> id = IdOf(call.params.at(0));
  if (!id) return Erro(404, "Aluno não encontrado.");
  std::string login;
  {
    // The inner block closes the snapshot before the writer is used below. Only `login` is carried
    // out of it, since ResetPassword takes a login and not an id.
    Database& db = call.api.Reader();
    Transaction snapshot(db, false);
    Statement* find = db.Prepare(
        "SELECT role_id, CASE WHEN COALESCE(username, '') <> '' THEN username ELSE "
        "COALESCE(email, '') END FROM users WHERE id = ?");
    if (!find || !find->Bind(1, *id).Step()) return Erro(404, "Aluno não encontrado.");
    // Staff accounts are refused even to an administrator, because this test comes before the
    // Admin() shortcut below.
    if (find->Int(0) != kRolePlayer) return Erro(403, "Só é possível trocar a senha de alunos.");
    login = find->Text(1);
    // The self-join finds a class that both accounts belong to; a single shared class is enough.
    // Administrators skip the lookup.
    Statement* shared = db.Prepare(
        "SELECT 1 FROM memberships a JOIN memberships b ON b.class_id = a.class_id "
        "WHERE a.user_id = ? AND b.user_id = ?");
    if (!call.Admin() && !(shared && shared->Bind(1, call.caller.user_id).Bind(2, *id).Step()))
      return Erro(403, "Este aluno não é de uma turma sua.");
  }
  std::string password;
  if (std::string error = ResetPassword(call.api.Writer(), login, password); !error.empty())
    return Erro(400, error);
  Database& db = call.api.Writer();
  Transaction transaction(db);
  // After the reset the account's page sessions are closed too, so a cookie issued under the old
  // password stops working. The new password is returned in this reply for the teacher to pass on.
  if (!ClosePageSessions(db, *id)) return DatabaseFailed();
  return JsonReply({{"senha", password}});
}

Reply Subjects(Call& call) {
  Database& db = call.api.Reader();
  Transaction snapshot(db, false);
  // The LEFT JOIN keeps subjects without questions, and COUNT(q.id) gives them 0 because it skips
  // NULLs; COUNT(*) would give 1. The id settles the order of names that differ only in case.
  Statement* query = db.Prepare(
      "SELECT s.id, s.name, COUNT(q.id) FROM subjects s LEFT JOIN questions q "
      "ON q.subject_id = s.id GROUP BY s.id ORDER BY s.name COLLATE NOCASE, s.id");
  if (!query) return DatabaseFailed();
  Json list = Json::array();
  while (query->Step())
    list.push_back({{"id", query->Int(0)}, {"nome", query->Text(1)}, {"questoes", query->Int(2)}});
  return JsonReply(list);
}

Reply Questions(Call& call) {
  std::string subject;
  // The filter is optional: without "materia" in the query, ReportQuestions receives an empty
  // subject. The size limit is tested before the database is opened.
  if (auto found = call.request.query.find("materia"); found != call.request.query.end())
    subject = found->second;
  if (subject.size() > 64) return BadField("materia");
  Database& db = call.api.Reader();
  Transaction snapshot(db, false);
  std::vector<QuestionStats> questions;
  if (std::string error = ReportQuestions(db, subject, questions); !error.empty())
    return Erro(404, error);
  Json list = Json::array();
  for (const QuestionStats& q : questions) {
    Json faults = Json::array();
    for (const QuestionFault& f : q.faults)
      faults.push_back({{"id", f.id},
                        {"quando", f.when},
                        {"quem", f.reporter},
                        {"nota", f.note},
                        {"resolvido", f.resolved}});
    list.push_back({{"id", q.id},
                    {"materia", q.subject},
                    {"texto", q.text},
                    {"respostas", q.answered},
                    {"certas", q.right},
                    {"percentual", q.PercentRight()},
                    {"relatos", faults}});
  }
  return JsonReply(list);
}

// Pictures come only from the bank's folder on the server's own disk (the command line): a bank
// sent from a browser may name only pictures the server already holds.
std::optional<Reply> RefuseNewPictures(Database& db, const Json& bank) {
  // A bank of the wrong shape isn't refused here, only left without a picture check;
  // ImportQuestions judges it next. The object test must come first, since value() throws on
  // anything else, and the array test makes the bank["subjects"] lookup below valid.
  if (!bank.is_object() || !bank.value("subjects", Json()).is_array()) return std::nullopt;
  Statement* stored = db.Prepare("SELECT 1 FROM question_images WHERE file_name = ?");
  if (!stored) return DatabaseFailed();
  for (const Json& subject : bank["subjects"]) {
    if (!subject.is_object() || !subject.value("questions", Json()).is_array()) continue;
    for (const Json& question : subject["questions"]) {
      // A question that isn't an object counts as having no picture, as does one whose image is
      // missing, empty or not a text.
      const Json picture = question.is_object() ? question.value("image", Json()) : Json();
      if (!picture.is_string() || picture.get<std::string>().empty()) continue;
      // One prepared statement serves all pictures, so it has to be reset before each new name is
      // bound.
      stored->Reset();
      if (!stored->Bind(1, picture.get<std::string>()).Step())
        return Erro(400, "A figura " + picture.get<std::string>() +
                             " não está no servidor: importe bancos com figuras pela linha de "
                             "comando.");
    }
  }
  return std::nullopt;
}

Reply ImportJsonBank(Call& call, const std::string& text) {
  // With exceptions turned off, a syntax error gives a discarded value that can be answered with a
  // 400; otherwise it would be thrown and end as a 500 in RunGuarded.
  Json bank = Json::parse(text, nullptr, false);
  if (bank.is_discarded()) return Erro(400, "O arquivo não é um JSON válido.");
  {
    Database& db = call.api.Reader();
    Transaction snapshot(db, false);
    // The picture check must come before the import, so that a refused bank changes nothing. The
    // parsed copy serves only this check; ImportQuestions gets the original text.
    if (auto refusal = RefuseNewPictures(db, bank)) return *refusal;
  }
  int imported = 0;
  if (std::string error = ImportQuestions(call.api.Writer(), text, "", &imported); !error.empty())
    return Erro(400, "O banco de questões não foi importado: " + error);
  // The empty "ignoradas" gives this reply the same shape as that of a GIFT import.
  return JsonReply({{"importadas", imported}, {"ignoradas", Json::array()}});
}

Reply ImportGiftBank(Call& call, const std::string& subject, const std::string& text) {
  // GIFT questions are all filed under the one subject named in the request, so it can't be empty
  // here, although ImportBankRoute lets it be for JSON.
  if (subject.empty()) return BadField("materia");
  GiftBank gift = ReadGift(text);
  if (!gift.error.empty())
    return Erro(400, "Arquivo GIFT inválido: " + gift.error + ".", gift.error_line);
  Json questions = Json::array();
  // The questions are rebuilt in the JSON bank's form so that both formats go through
  // ImportQuestions. They never carry an "image" key, so RefuseNewPictures isn't needed on this
  // path.
  for (const GiftQuestion& q : gift.questions)
    questions.push_back({{"text", q.text}, {"options", q.options}, {"correct", q.correct}});
  // The brace levels matter: inside Json::array the outer pair is the list and the next one its
  // single subject object. With one level fewer, the result would be an array of two name-value
  // pairs.
  Json bank{{"subjects", Json::array({{{"name", subject}, {"questions", questions}}})}};
  int imported = 0;
  if (std::string error = ImportQuestions(call.api.Writer(), bank.dump(), "", &imported);
      !error.empty())
    return Erro(400, "O banco de questões não foi importado: " + error);
  Json skipped = Json::array();
  for (const GiftSkipped& s : gift.skipped)
    skipped.push_back({{"linha", s.line}, {"motivo", s.reason}});
  return JsonReply({{"importadas", imported}, {"ignoradas", skipped}});
}

Reply ImportBankRoute(Call& call) {
  auto format = Text(call.body, "formato", 8);
  auto subject = Text(call.body, "materia", 64, "");
  // The body's own size is a limit the text can't exceed, because decoding JSON escapes never
  // makes a string longer. The field is thus bounded by the request alone.
  auto text = Text(call.body, "texto", call.request.body.size());
  if (!format || (*format != "json" && *format != "gift")) return BadField("formato");
  if (!subject) return BadField("materia");
  if (!text) return BadField("texto");
  return *format == "json" ? ImportJsonBank(call, *text) : ImportGiftBank(call, *subject, *text);
}

Reply ResolveReport(Call& call) {
  std::optional<std::int64_t> id = IdOf(call.params.at(0));
  if (!id) return Erro(404, "Relato não encontrado.");
  Database& db = call.api.Writer();
  Transaction transaction(db);
  Statement* update = db.Prepare("UPDATE question_reports SET resolved = 1 WHERE id = ?");
  if (!update || !update->Bind(1, *id).Run()) return DatabaseFailed();
  // The update counts a report it matched even if it was resolved before, so repeating the request
  // succeeds; zero means that no report has this id.
  if (db.Changes() == 0) return Erro(404, "Relato não encontrado.");
  return JsonReply(Json::object());
}

Reply LessonState(Call& call) {
  Database& db = call.api.Reader();
  Transaction snapshot(db, false);
  ClassSummary summary;
  if (auto refusal = ReachClass(db, call, summary)) return *refusal;
  std::optional<Lesson> lesson = OpenLesson(db, summary.id);
  Json present = Json::array(), bonuses = Json::array();
  if (lesson) {
    // Checks count from `roll_call`, bonuses below from `start_id`. Grouping lists a student once,
    // placed by the first check: after roll call 10, checks 11 by Ana, 12 by Bia and 15 by Ana
    // give Ana, Bia. kNameSql needs the users table to be aliased `u`.
    Statement* checks = db.Prepare(std::string("SELECT u.id, ") + kNameSql +
                                   " FROM tovra t JOIN users u ON u.id = t.user_id "
                                   "WHERE t.class_id = ? AND t.type = 'check' AND t.id > ? "
                                   "GROUP BY u.id ORDER BY MIN(t.id)");
    Statement* given = db.Prepare(std::string("SELECT u.id, ") + kNameSql +
                                  ", CAST(t.value AS INTEGER) FROM tovra t JOIN users u "
                                  "ON u.id = t.target WHERE t.class_id = ? AND t.type = 'bonus' "
                                  "AND t.id > ? ORDER BY t.id");
    if (!checks || !given) return DatabaseFailed();
    checks->Bind(1, summary.id).Bind(2, lesson->roll_call);
    while (checks->Step()) present.push_back({{"id", checks->Int(0)}, {"nome", checks->Text(1)}});
    // Bonuses aren't grouped: a student who received two appears twice, in the order they were
    // given.
    given->Bind(1, summary.id).Bind(2, lesson->start_id);
    while (given->Step())
      bonuses.push_back(
          {{"id", given->Int(0)}, {"nome", given->Text(1)}, {"valor", given->Int(2)}});
  }
  // Without an open lesson the reply keeps the same keys, with "ativa" false, an empty start and
  // two empty lists.
  return JsonReply({{"ativa", lesson.has_value()},
                    {"inicio", lesson ? lesson->started : ""},
                    {"presentes", present},
                    {"bonus", bonuses}});
}

// The class is reachable and its lesson is (or is not) running, as `running` asks.
std::optional<Reply> CheckLesson(Call& call, bool running, ClassSummary& summary) {
  Database& db = call.api.Reader();
  Transaction snapshot(db, false);
  if (auto refusal = ReachClass(db, call, summary)) return refusal;
  const bool open = OpenLesson(db, summary.id).has_value();
  // Start passes running = false, bonus and finish pass true, so a second start, or a bonus or
  // finish outside a lesson, is refused before an event is written.
  if (running && !open) return Erro(400, "Nenhuma aula desta turma está em andamento.");
  if (!running && open) return Erro(400, "A aula desta turma já começou.");
  return std::nullopt;
}

Reply AddEvent(Call& call, const ClassSummary& summary, const char* type, std::int64_t user,
               const std::string& value) {
  std::string error = AddLessonEvent(call.api.Writer(), summary.code, type, user, value);
  if (!error.empty()) {
    // The detail goes only to the log; the browser gets the general 500 message.
    LogError("A lesson event failed: " + error);
    return DatabaseFailed();
  }
  return JsonReply(Json::object());
}

Reply StartLesson(Call& call) {
  ClassSummary summary;
  if (auto refusal = CheckLesson(call, false, summary)) return *refusal;
  // Start and finish concern the class as a whole, so they pass user 0 and an empty value; only a
  // bonus names a student and an amount.
  return AddEvent(call, summary, "start", 0, "");
}

Reply GiveBonus(Call& call) {
  // value() throws on anything but an object; this is safe to call because the route is marked
  // Body::Json and ServeApi has refused other bodies.
  const Json student = call.body.value("aluno", Json());
  const Json value = call.body.value("valor", Json());
  if (!student.is_number_integer()) return BadField("aluno");
  // The type is tested before the number is read, so 5.0 and "5" are refused. Both limits are
  // included: 1 and 1000 pass, 0 and 1001 don't.
  if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
      value.get<std::int64_t>() > kLargestBonus)
    return Erro(400, "O bônus deve ser um número de 1 a " + std::to_string(kLargestBonus) + ".");
  ClassSummary summary;
  if (auto refusal = CheckLesson(call, true, summary)) return *refusal;
  {
    Database& db = call.api.Reader();
    Transaction snapshot(db, false);
    // The student id comes from the body, not the route, so it must be matched with the class that
    // CheckLesson just cleared. The role condition keeps the class's teachers from receiving a
    // bonus.
    Statement* member = db.Prepare(
        "SELECT 1 FROM memberships m JOIN users u ON u.id = m.user_id "
        "WHERE m.user_id = ? AND m.class_id = ? AND u.role_id = 2");
    if (!member || !member->Bind(1, student.get<std::int64_t>()).Bind(2, summary.id).Step())
      return Erro(400, "Este aluno não é desta turma.");
  }
  return AddEvent(call, summary, "bonus", student.get<std::int64_t>(),
                  std::to_string(value.get<std::int64_t>()));
}

Reply FinishLesson(Call& call) {
  ClassSummary summary;
  if (auto refusal = CheckLesson(call, true, summary)) return *refusal;
  return AddEvent(call, summary, "finish", 0, "");
}

// Json makes ServeApi parse the body and insist on an object. None and Raw both leave Call::body
// an empty object; a Raw handler reads request.body itself.
enum class Body { None, Json, Raw };

// One entry of the API. The pattern is relative to kApi and has no leading slash; HEAD needs no
// entry because ServeApi looks it up as GET.
struct PageRoute {
  const char* method;
  const char* pattern;  // '*' stands for one part of the path
  Reply (*handler)(Call&);
  Body body = Body::None;
};

// Each entry here requires a staff session, and those with a method other than GET also a CSRF
// token. The first match wins, and a handler that reads params.at(0) needs a '*' in its pattern.
const PageRoute kRoutes[] = {
    {"GET", "sessao", CurrentSession},
    {"DELETE", "sessao", SignOut},
    {"GET", "turmas", Classes},
    {"GET", "turmas/*/relatorio", ClassReport},
    {"GET", "turmas/*/relatorio.csv", ClassReportCsv},
    {"GET", "turmas/*/alunos", ClassMembers},
    {"POST", "turmas/*/alunos", AddStudent, Body::Json},
    {"POST", "turmas/*/alunos/importar", ImportClass, Body::Raw},
    {"POST", "alunos/*/senha", NewStudentPassword},
    {"GET", "materias", Subjects},
    {"GET", "questoes", Questions},
    {"POST", "questoes/importar", ImportBankRoute, Body::Json},
    {"POST", "relatos/*/resolvido", ResolveReport},
    {"GET", "turmas/*/aula", LessonState},
    {"POST", "turmas/*/aula/iniciar", StartLesson},
    {"POST", "turmas/*/aula/bonus", GiveBonus, Body::Json},
    {"POST", "turmas/*/aula/encerrar", FinishLesson},
};

// Kept out of the table because it must work before a session exists; ServeApi recognises it by
// its address and skips the session and token checks.
const PageRoute kSignIn{"POST", "sessao", SignIn, Body::Json};

std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
  // getline yields no part after a final slash, so one is added: "turmas/" becomes "turmas" and
  // "", which doesn't match the pattern "turmas".
  if (!path.empty() && path.back() == '/') parts.emplace_back();
  return parts;
}

bool Matches(const PageRoute& route, const std::vector<std::string>& parts,
             std::vector<std::string>& params) {
  std::vector<std::string> pattern = Split(route.pattern);
  if (pattern.size() != parts.size()) return false;
  // Parameters may be left half filled when a later part fails to match, so they are cleared on
  // each try and mean something only after a true result.
  params.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (pattern[i] == "*") {
      // An empty part would let "turmas//alunos" reach a handler with an empty code.
      if (parts[i].empty() || parts[i].size() > 64) return false;
      params.push_back(parts[i]);
    } else if (pattern[i] != parts[i]) {
      return false;
    }
  }
  return true;
}

bool IsChange(const std::string& method) {
  return method != "GET" && method != "HEAD";
}

Reply RunGuarded(const PageRoute& route, Call& call) {
  try {
    return route.handler(call);
  } catch (const std::exception& e) {
    // The route's pattern is logged, not the requested path, so class codes and ids from the URL
    // stay out of this log entry.
    LogError(std::string("A teacher's page route failed: ") + e.what(), route.pattern);
  } catch (...) {
    LogError("A teacher's page route failed", route.pattern);
  }
  return DatabaseFailed();
}

Reply ServeApi(Api& api, const HttpRequest& request) {
  // sizeof counts the closing NUL, hence the minus one: "/professor/api/turmas/7A/aula" leaves
  // "turmas/7A/aula", split into three parts.
  const std::vector<std::string> parts = Split(request.path.substr(sizeof kApi - 1));
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  Call call{request, api, {}, {}, Json::object()};
  const PageRoute* route = nullptr;
  if (method == kSignIn.method && Matches(kSignIn, parts, call.params)) route = &kSignIn;
  // Once a route is found, `!route` stops further calls of Matches, which would clear the
  // parameters already collected.
  for (const PageRoute& r : kRoutes)
    if (!route && method == r.method && Matches(r, parts, call.params)) route = &r;
  if (!route) return Erro(404, "Rota desconhecida.");
  if (route != &kSignIn) {
    std::optional<PageSession> session;
    {
      Database& db = api.Reader();
      Transaction snapshot(db, false);
      // The session is copied out so that the snapshot ends before the handler starts its own
      // transactions.
      session = FindPageSession(db, CookieValue(request.cookie, kCookie));
    }
    if (!session) return NoSession();
    if (!IsStaffRole(session->role_id)) return StudentsRefused();
    // The order of checks decides the answer: no session gives 401, a student 403, a wrong token
    // 403, and only then is the body parsed. GET and HEAD need no token, so a handler behind them
    // must not change data.
    if (IsChange(method) && !SameToken(request.csrf, session->csrf))
      return Erro(403, "Token de segurança inválido.");
    call.caller = std::move(*session);
  }
  if (route->body == Body::Json) {
    call.body = Json::parse(request.body, nullptr, false);
    if (call.body.is_discarded() || !call.body.is_object())
      return Erro(400, "O pedido deve ser um objeto JSON.");
  }
  return RunGuarded(*route, call);
}

}  // namespace

bool ProfessorPage::Handles(const std::string& path) {
  // The slash is part of the prefix, so "/professor/x" is taken but "/professores" isn't.
  return path == kRoot || path.rfind(std::string(kRoot) + "/", 0) == 0;
}

bool ProfessorPage::Hashes(const HttpRequest& request) {
  // This repeats the method and path of kSignIn and has to change along with it.
  return request.method == "POST" && request.path == std::string(kApi) + "sessao";
}

Reply ProfessorPage::Serve(const HttpRequest& request) {
  // The API comes first because it accepts POST and DELETE, which the 405 below refuses for the
  // page's files.
  if (request.path.rfind(kApi, 0) == 0) return ServeApi(api_, request);
  if (request.path == kRoot) {
    Reply reply(301, "", "text/plain; charset=utf-8");
    // The final slash matters to the browser: relative links in the page resolve below /professor/
    // only when the address ends with it.
    reply.headers.emplace_back("Location", "/professor/");
    AddPageHeaders(reply, false);
    return reply;
  }
  if (request.method != "GET" && request.method != "HEAD") {
    Reply reply(405, "Método não permitido.\n", "text/plain; charset=utf-8");
    AddPageHeaders(reply, false);
    return reply;
  }
  // Here sizeof's extra NUL stands for the slash, so 11 characters are cut: "/professor/app.js"
  // gives "app.js" and "/professor/" gives "". This relies on Handles having accepted the path;
  // substr throws on one shorter than 11.
  return ProfessorFile(web_dir_, request.path.substr(sizeof kRoot));
}

}  // namespace Server
