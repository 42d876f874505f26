#pragma once
// What a teacher reads about the school: the classes, the accounts of a class, a class's
// results per student and subject, and how each question fares. Each function fills plain
// records from one read snapshot and returns an empty text, or a Portuguese reason; the
// command line and the teacher's page format them as they need.

#include <cstdint>
#include <string>
#include <vector>

namespace Server {

class Database;

struct ClassSummary {
  std::int64_t id = 0;
  std::string code;
  std::string name;
  int students = 0;
  int teachers = 0;
  bool requires_verification = false;
};

struct AccountSummary {
  std::int64_t id = 0;
  std::string name;
  std::string username;
  std::string email;
  std::string nickname;
  std::string role;  // in Portuguese: aluno, professor, administrador...
  bool confirmed = false;
  bool guest = false;
};

struct SubjectTally {
  int right = 0;
  int wrong = 0;
};

struct StudentResults {
  std::int64_t id = 0;
  std::string name;
  std::string username;
  std::int64_t magic_power = 0;
  int level = 1;
  std::vector<SubjectTally> subjects;  // one per ClassResults::subjects, in that order
  std::string last_activity;           // "yyyy-MM-dd HH:mm:ss", empty when never seen
};

struct ClassResults {
  ClassSummary summary;
  std::vector<std::string> subjects;  // every subject of the bank, by name
  std::vector<StudentResults> students;
};

struct QuestionFault {
  std::string when;
  std::string reporter;  // the reporting player's name (or user name)
  std::string note;
  std::int64_t id = 0;
  bool resolved = false;  // a teacher marked it handled
};

struct QuestionStats {
  std::int64_t id = 0;
  std::string subject;
  std::string text;
  int answered = 0;
  int right = 0;
  std::vector<QuestionFault> faults;  // newest first
  // Percent of the answers that were right, rounded; 0 when never answered.
  int PercentRight() const;
};

// The class of that code (any case); false when there is none.
bool LookUpClass(Database& db, const std::string& code, ClassSummary& out);
std::string NoClassMessage(const std::string& code);

std::string ListClasses(Database& db, std::vector<ClassSummary>& out);
// Every member of the class (students and staff), by name.
std::string ListClassMembers(Database& db, const std::string& class_code,
                             std::vector<AccountSummary>& out);
// The students of the class by name; the last activity is the later of the last answer and
// the last sign-in.
std::string ReportClass(Database& db, const std::string& class_code, ClassResults& out);
// Every question (of one subject when `subject` is not empty): those with faults reported come
// first, the most recently reported first; then the rest by subject and id.
std::string ReportQuestions(Database& db, const std::string& subject,
                            std::vector<QuestionStats>& out);

}  // namespace Server
