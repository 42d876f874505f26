/*
 * Runs the read-only queries behind the school reports and copies their rows into plain records.
 * ReportClass builds a table in three steps whose order matters: ReadSubjects fixes the columns,
 * ReadStudents adds rows of that width, and ReadTallies fills the cells through two maps from
 * database id to index. LookUpClass opens no transaction of its own, so the reports call it inside
 * theirs. ReadClass and the other row readers take columns by position, so a query and its reader
 * must change together.
 */
#include "server/reports.h"

#include <map>

#include "server/database.h"
#include "server/routes.h"
#include "server/sql_dialect.h"

namespace Server {
namespace {

// Role 2 is kRolePlayer; every other role counts as a teacher here, administrators included. The
// text ends in a space so that callers can append WHERE or ORDER BY.
const char* const kClassColumns =
    "SELECT c.id, c.code, c.name, c.require_verification, "
    "(SELECT COUNT(*) FROM memberships m JOIN users u ON u.id = m.user_id "
    "WHERE m.class_id = c.id AND u.role_id = 2), "
    "(SELECT COUNT(*) FROM memberships m JOIN users u ON u.id = m.user_id "
    "WHERE m.class_id = c.id AND u.role_id <> 2) FROM classes c ";

ClassSummary ReadClass(const Statement& row) {
  ClassSummary summary;
  summary.id = row.Int(0);
  summary.code = row.Text(1);
  summary.name = row.Text(2);
  summary.requires_verification = row.Int(3) != 0;
  summary.students = static_cast<int>(row.Int(4));
  summary.teachers = static_cast<int>(row.Int(5));
  return summary;
}

std::string RoleName(std::int64_t role) {
  switch (role) {
    case kRoleAdmin:
      return "administrador";
    case kRolePlayer:
      return "aluno";
    case kRoleProf:
      return "professor";
    case kRoleManager:
      return "coordenador";
    case kRoleCeo:
      return "diretor";
    default:
      return "?";
  }
}

const char kDatabaseError[] = "erro do banco de dados (veja o registro do servidor)";

bool ReadSubjects(Database& db, ClassResults& out, std::map<std::int64_t, size_t>& column) {
  Statement* subjects = db.Prepare("SELECT id, name FROM subjects ORDER BY name, id");
  if (!subjects) return false;
  while (subjects->Step()) {
    // The index is taken before the push, so the first subject gets 0. Keying by id keeps two
    // subjects of the same name in separate columns.
    column[subjects->Int(0)] = out.subjects.size();
    out.subjects.push_back(subjects->Text(1));
  }
  return true;
}

bool ReadStudents(Database& db, ClassResults& out, std::map<std::int64_t, size_t>& row_of) {
  // The last activity: the newest answer, or the newest sign-in (its token's end, moved back).
  const std::string last_answer =
      "COALESCE((SELECT MAX(created_at) FROM answers WHERE user_id = u.id), '')";
  // With kTokenDays at 30, a token that has 10 days left counts as a sign-in 20 days ago.
  const std::string last_sign_in = "COALESCE((SELECT " + MovedTimeSql(db, "MAX(expires_at)", "?2") +
                                   " FROM tokens WHERE user_id = u.id), '')";
  // Both times fall back to empty text, which sorts before any timestamp: a student with only one
  // of them gets that one, and a student with neither gets an empty text.
  Statement* students =
      db.Prepare("SELECT u.id, u.name, COALESCE(u.username, ''), u.magic_power, u.experience, " +
                 GreatestSql(db, last_answer, last_sign_in) +
                 " FROM memberships m JOIN users u ON u.id = m.user_id "
                 "WHERE m.class_id = ?1 AND u.role_id = 2 ORDER BY u.name COLLATE NOCASE, u.id");
  if (!students) return false;
  // A sign-in sets the token's end this many days ahead.
  students->Bind(1, out.summary.id).Bind(2, "-" + std::to_string(kTokenDays) + " days");
  while (students->Step()) {
    StudentResults student;
    student.id = students->Int(0);
    student.name = students->Text(1);
    student.username = students->Text(2);
    student.magic_power = students->Int(3);
    student.level = LevelFor(static_cast<int>(students->Int(4)));
    // One zeroed tally per subject, so a subject without answers reads 0 right and 0 wrong, and
    // ReadTallies can index by column. This needs ReadSubjects to have run.
    student.subjects.resize(out.subjects.size());
    student.last_activity = students->Text(5);
    row_of[student.id] = out.students.size();
    out.students.push_back(std::move(student));
  }
  return true;
}

bool ReadTallies(Database& db, ClassResults& out, const std::map<std::int64_t, size_t>& column,
                 const std::map<std::int64_t, size_t>& row_of) {
  // Counts all answers of the class's members, whichever class they were given for. A score above
  // 0 is right, and 0 or less is wrong; a NULL score would count as neither.
  Statement* tallies = db.Prepare(
      "SELECT a.user_id, q.subject_id, SUM(CASE WHEN a.score > 0 THEN 1 ELSE 0 END), "
      "SUM(CASE WHEN a.score <= 0 THEN 1 ELSE 0 END) FROM answers a "
      "JOIN questions q ON q.id = a.question_id JOIN memberships m ON m.user_id = a.user_id "
      "WHERE m.class_id = ? GROUP BY a.user_id, q.subject_id");
  if (!tallies) return false;
  tallies->Bind(1, out.summary.id);
  while (tallies->Step()) {
    auto student = row_of.find(tallies->Int(0));
    auto subject = column.find(tallies->Int(1));
    if (student == row_of.end() || subject == column.end()) continue;  // staff answering
    SubjectTally& tally = out.students[student->second].subjects[subject->second];
    tally.right = static_cast<int>(tallies->Int(2));
    tally.wrong = static_cast<int>(tallies->Int(3));
  }
  return true;
}

bool SubjectExists(Database& db, const std::string& name) {
  Statement* find = db.Prepare("SELECT 1 FROM subjects WHERE name = ? COLLATE NOCASE");
  return find && find->Bind(1, name).Step();
}

}  // namespace

int QuestionStats::PercentRight() const {
  // Adding half the divisor rounds to the nearest integer: 2 right of 3 gives (200 + 1) / 3 = 67,
  // where plain division would give 66.
  return answered > 0 ? (right * 100 + answered / 2) / answered : 0;
}

// Writes `out` only when a class is found; otherwise the caller's record stays as it was.
bool LookUpClass(Database& db, const std::string& code, ClassSummary& out) {
  Statement* find = db.Prepare(std::string(kClassColumns) + "WHERE c.code = ? COLLATE NOCASE");
  if (!find || !find->Bind(1, code).Step()) return false;
  out = ReadClass(*find);
  return true;
}

std::string NoClassMessage(const std::string& code) {
  return "nenhuma turma tem o código " + code + " (veja \"class list\")";
}

std::string ListClasses(Database& db, std::vector<ClassSummary>& out) {
  Transaction snapshot(db, false);
  Statement* list = db.Prepare(std::string(kClassColumns) + "ORDER BY c.code COLLATE NOCASE");
  if (!list) return kDatabaseError;
  // Cleared only after the query is prepared, so on a database error here the caller keeps its
  // earlier list. ReportClass and ReportQuestions empty theirs at the start instead.
  out.clear();
  while (list->Step()) out.push_back(ReadClass(*list));
  return "";
}

std::string ListClassMembers(Database& db, const std::string& class_code,
                             std::vector<AccountSummary>& out) {
  Transaction snapshot(db, false);
  ClassSummary summary;
  if (!LookUpClass(db, class_code, summary)) return NoClassMessage(class_code);
  // The expression u.role_id = 2 sorts false before true, so staff come first and students after
  // them, each group by name.
  Statement* list = db.Prepare(
      "SELECT u.id, u.name, COALESCE(u.username, ''), COALESCE(u.email, ''), u.nickname, "
      "u.role_id, "
      "u.verified, u.is_guest FROM memberships m JOIN users u ON u.id = m.user_id "
      "WHERE m.class_id = ? ORDER BY u.role_id = 2, u.name COLLATE NOCASE, u.id");
  if (!list) return kDatabaseError;
  out.clear();
  list->Bind(1, summary.id);
  while (list->Step()) {
    AccountSummary account;
    account.id = list->Int(0);
    account.name = list->Text(1);
    account.username = list->Text(2);
    account.email = list->Text(3);
    account.nickname = list->Text(4);
    account.role = RoleName(list->Int(5));
    account.confirmed = list->Int(6) != 0;
    account.guest = list->Int(7) != 0;
    out.push_back(std::move(account));
  }
  return "";
}

std::string ReportClass(Database& db, const std::string& class_code, ClassResults& out) {
  // Covers the class lookup and all three steps, so the ids mapped by the earlier queries still
  // fit the rows the later ones return.
  Transaction snapshot(db, false);
  // The steps append to the vectors, so a reused record must start empty or it would keep the
  // previous class's rows.
  out = ClassResults();
  if (!LookUpClass(db, class_code, out.summary)) return NoClassMessage(class_code);
  // Subjects with ids 12 and 7, in name order, map to columns 0 and 1. The || chain below keeps
  // the steps in order and stops at the first that fails.
  std::map<std::int64_t, size_t> column, row_of;
  if (!ReadSubjects(db, out, column) || !ReadStudents(db, out, row_of) ||
      !ReadTallies(db, out, column, row_of))
    return kDatabaseError;
  return "";
}

std::string ReportQuestions(Database& db, const std::string& subject,
                            std::vector<QuestionStats>& out) {
  Transaction snapshot(db, false);
  out.clear();
  // Without this check a misspelt subject would return an empty list and look like a subject that
  // has no questions.
  if (!subject.empty() && !SubjectExists(db, subject)) return "nenhuma matéria se chama " + subject;
  // An empty ?1 selects every subject. The counts are subqueries rather than joins, so several
  // reports on one question do not multiply its answers. The highest report id stands for the most
  // recent report; it is NULL for a question without reports, which NULLS LAST puts at the end.
  Statement* questions = db.Prepare(
      "SELECT q.id, s.name, q.text, (SELECT COUNT(*) FROM answers a WHERE a.question_id = q.id), "
      "(SELECT COUNT(*) FROM answers a WHERE a.question_id = q.id AND a.score > 0), "
      "(SELECT MAX(r.id) FROM question_reports r WHERE r.question_id = q.id) AS newest "
      "FROM questions q JOIN subjects s ON s.id = q.subject_id "
      "WHERE ?1 = '' OR s.name = ?1 COLLATE NOCASE "
      "ORDER BY newest DESC NULLS LAST, s.name, q.id");
  // Prepared once and run again for each reported question. The LEFT JOIN keeps a report whose
  // account no longer exists, with "?" as its reporter; an empty name falls back to the user name.
  Statement* faults = db.Prepare(
      "SELECT r.created_at, COALESCE(NULLIF(u.name, ''), COALESCE(u.username, '?')), r.note, r.id, "
      "r.resolved "
      "FROM question_reports r LEFT JOIN users u ON u.id = r.user_id "
      "WHERE r.question_id = ? ORDER BY r.id DESC");
  if (!questions || !faults) return kDatabaseError;
  questions->Bind(1, subject);
  while (questions->Step()) {
    QuestionStats stats;
    stats.id = questions->Int(0);
    stats.subject = questions->Text(1);
    stats.text = questions->Text(2);
    stats.answered = static_cast<int>(questions->Int(3));
    stats.right = static_cast<int>(questions->Int(4));
    // Column 5 is the newest report id; NULL means there are none, which saves a second query for
    // that question.
    if (!questions->IsNull(5)) {
      // The statement still stands at the end of the previous question's reports, so it is rewound
      // before the next id is bound.
      faults->Reset();
      faults->Bind(1, stats.id);
      while (faults->Step())
        stats.faults.push_back({faults->Text(0), faults->Text(1), faults->Text(2), faults->Int(3),
                                faults->Int(4) != 0});
    }
    out.push_back(std::move(stats));
  }
  return "";
}

}  // namespace Server
