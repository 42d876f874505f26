/*
 * Runs the teacher's commands from an already parsed command line. RunTeacherCommand picks a
 * handler; the handler fetches its data as plain structures, turns them into a Table of text cells
 * and has Print write it aligned or as CSV. Results go to `out` and errors to `err`, so redirected
 * CSV holds no error text, and the exit code is 0 for success, 1 for a refused request and 2 for
 * wrong arguments. Callers ask IsTeacherCommand first, since the dispatch reads two words
 * unchecked.
 */
#include "server/teacher_commands.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "server/csv.h"
#include "server/reports.h"
#include "server/student_import.h"

namespace Server {
namespace {

constexpr size_t kTextWidth = 60;  // longer question texts are cut in the printed table

// Each row holds one cell per header title, in the same order. Print takes its column widths from
// the header's length, and PrintRow indexes them by cell.
struct Table {
  CsvRow header;
  std::vector<CsvRow> rows;
};

// Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): "não" has 4 bytes
// and width 3. Without this, accented rows would be padded too little.
size_t Width(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// At most `most` characters (never cutting one in two), "…" where cut.
std::string Cut(const std::string& text, size_t most) {
  if (Width(text) <= most) return text;
  size_t kept = 0, end = 0;
  // One place is kept for the "…", so `most` must be at least 1 (0 would wrap). Cut("ação", 3)
  // keeps "aç", three bytes, and returns "aç…".
  while (end < text.size() && kept < most - 1) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    ++kept;
  }
  return text.substr(0, end) + "…";
}

void PrintRow(const CsvRow& row, const std::vector<size_t>& widths, std::ostream& out) {
  std::string line;
  for (size_t i = 0; i < row.size(); ++i) {
    line += row[i];
    // widths[i] must not be below the cell's own width, or the unsigned subtraction wraps. A cell
    // of width 3 in a column of 7 gets 7 - 3 + 2 = 6 spaces; the last cell gets none.
    if (i + 1 < row.size()) line += std::string(widths[i] - Width(row[i]) + 2, ' ');
  }
  out << line << "\n";
}

void Print(const Table& table, bool csv, std::ostream& out) {
  if (csv) {
    out << CsvLine(table.header);
    for (const CsvRow& row : table.rows) out << CsvLine(row);
    return;
  }
  // Every row is measured before the first is printed, as a long cell further down widens the
  // header too.
  std::vector<size_t> widths;
  for (const std::string& title : table.header) widths.push_back(Width(title));
  for (const CsvRow& row : table.rows)
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], Width(row[i]));
  PrintRow(table.header, widths, out);
  for (const CsvRow& row : table.rows) PrintRow(row, widths, out);
}

int Refused(const std::string& error, std::ostream& err) {
  err << "erro: " << error << "\n";
  return 1;
}

std::string YesNo(bool yes) {
  return yes ? "sim" : "não";
}

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

int ClassList(Database& db, bool csv, std::ostream& out, std::ostream& err) {
  std::vector<ClassSummary> classes;
  if (std::string error = ListClasses(db, classes); !error.empty()) return Refused(error, err);
  // With --csv an empty list still prints the header, so a spreadsheet gets its columns.
  if (classes.empty() && !csv) {
    out << "Nenhuma turma ainda. Crie uma com \"class add --code CÓDIGO --name NOME\".\n";
    return 0;
  }
  Table table{{"Código", "Turma", "Alunos", "Professores", "Só contas confirmadas"}, {}};
  for (const ClassSummary& c : classes)
    table.rows.push_back({c.code, c.name, std::to_string(c.students), std::to_string(c.teachers),
                          YesNo(c.requires_verification)});
  Print(table, csv, out);
  return 0;
}

int UserList(Database& db, const std::string& code, bool csv, std::ostream& out,
             std::ostream& err) {
  std::vector<AccountSummary> members;
  if (std::string error = ListClassMembers(db, code, members); !error.empty())
    return Refused(error, err);
  Table table{{"Nome", "Usuário", "E-mail", "Apelido", "Papel", "Confirmada"}, {}};
  for (const AccountSummary& a : members)
    table.rows.push_back({a.name, a.username, a.email, a.nickname, a.guest ? "convidado" : a.role,
                          YesNo(a.confirmed)});
  if (members.empty() && !csv) {
    out << "A turma " << code << " não tem ninguém ainda.\n";
    return 0;
  }
  Print(table, csv, out);
  return 0;
}

int UserImport(Database& db, const std::string& code, const std::string& file, std::ostream& out,
               std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Refused("não foi possível ler " + file, err);
  std::stringstream text;
  text << in.rdbuf();
  StudentImport result = ImportStudents(db, code, text.str());
  // The added words hold because ImportStudents returns an error only when it has stored nothing.
  if (!result.error.empty()) return Refused(result.error + " (nenhum aluno foi importado)", err);
  out << Plural(static_cast<int>(result.students.size()), "aluno importado", "alunos importados")
      << " na turma " << code << ".\n";
  Table table{{"Nome", "Usuário", "E-mail", "Senha"}, {}};
  bool made = false;
  for (const ImportedStudent& s : result.students) {
    // Passwords from the file aren't echoed; the generated ones can't be shown later, as only
    // hashes are stored.
    table.rows.push_back(
        {s.name, s.username, s.email, s.password.empty() ? "(a da planilha)" : s.password});
    made = made || !s.password.empty();
  }
  // A table even though --csv was given: for this command the flag names the input file.
  Print(table, false, out);
  if (made)
    out << "Entregue as senhas aos alunos agora: elas não são mostradas de novo "
           "(\"user password --user USUÁRIO\" faz outra).\n";
  return 0;
}

int UserPassword(Database& db, const std::string& login, bool csv, std::ostream& out,
                 std::ostream& err) {
  std::string password;
  if (std::string error = ResetPassword(db, login, password); !error.empty())
    return Refused(error, err);
  // Only the login as typed and the password, without the prose below, so the output stays valid
  // CSV.
  if (csv) {
    Print({{"Usuário", "Senha"}, {{login, password}}}, true, out);
    return 0;
  }
  out << "Nova senha de " << login << ": " << password << "\n"
      << "Ela não é mostrada de novo. As sessões abertas desta conta foram encerradas.\n";
  return 0;
}

}  // namespace

int ReportClassCommand(Database& db, const std::string& code, bool csv, std::ostream& out,
                       std::ostream& err) {
  ClassResults results;
  if (std::string error = ReportClass(db, code, results); !error.empty())
    return Refused(error, err);
  Table table{{"Aluno", "Usuário", "Poder mágico", "Nível"}, {}};
  for (const std::string& subject : results.subjects) {
    // CSV gets two numeric columns per subject, ready for sums, where the table joins them: 12
    // right and 3 wrong is "12/3". The row loop below branches the same way, and both must stay in
    // step.
    if (csv) {
      table.header.push_back(subject + " certas");
      table.header.push_back(subject + " erradas");
    } else {
      table.header.push_back(subject);
    }
  }
  table.header.push_back("Última atividade");
  for (const StudentResults& s : results.students) {
    CsvRow row{s.name, s.username, std::to_string(s.magic_power), std::to_string(s.level)};
    // Tallies carry no subject check here, so they must come in the order of results.subjects, one
    // for each.
    for (const SubjectTally& tally : s.subjects) {
      if (csv) {
        row.push_back(std::to_string(tally.right));
        row.push_back(std::to_string(tally.wrong));
      } else {
        row.push_back(std::to_string(tally.right) + "/" + std::to_string(tally.wrong));
      }
    }
    row.push_back(s.last_activity.empty() ? (csv ? "" : "nunca") : s.last_activity);
    table.rows.push_back(std::move(row));
  }
  if (!csv)
    out << "Turma " << results.summary.code << " — " << results.summary.name << ": "
        << Plural(static_cast<int>(results.students.size()), "aluno", "alunos")
        << " (por matéria: respostas certas/erradas)\n";
  Print(table, csv, out);
  return 0;
}

namespace {

// Joins the reports into one cell, so a question stays one CSV row however many reports it has.
std::string FaultsText(const QuestionStats& q) {
  std::string text;
  for (const QuestionFault& fault : q.faults)
    text += (text.empty() ? "" : " | ") + fault.when + " " + fault.reporter + ": " + fault.note;
  return text;
}

int ReportQuestionsCommand(Database& db, const std::string& subject, bool csv, std::ostream& out,
                           std::ostream& err) {
  std::vector<QuestionStats> questions;
  if (std::string error = ReportQuestions(db, subject, questions); !error.empty())
    return Refused(error, err);
  Table table{{"Nº", "Matéria", "Respostas", "% certas", "Relatos de erro", "Pergunta"}, {}};
  // The two layouts differ in columns and order; the cell lists in the loop below must match the
  // header chosen here. Only the CSV carries the uncut question.
  if (csv)
    table.header = {"Nº",       "Matéria",         "Pergunta",      "Respostas", "Certas",
                    "% certas", "Relatos de erro", "Último relato", "Relatos"};
  for (const QuestionStats& q : questions) {
    std::string id = std::to_string(q.id), percent = std::to_string(q.PercentRight());
    std::string faults = std::to_string(q.faults.size());
    // The CSV takes the first fault as the latest, so `faults` must come newest first. In the
    // table an unanswered question shows "-", as a percentage of nothing would mislead.
    if (csv)
      table.rows.push_back({id, q.subject, q.text, std::to_string(q.answered),
                            std::to_string(q.right), percent, faults,
                            q.faults.empty() ? "" : q.faults.front().when, FaultsText(q)});
    else
      table.rows.push_back({id, q.subject, std::to_string(q.answered),
                            q.answered ? percent + "%" : "-", faults, Cut(q.text, kTextWidth)});
  }
  if (!csv && questions.empty()) {
    out << "Nenhuma pergunta" << (subject.empty() ? "" : " de " + subject) << ".\n";
    return 0;
  }
  Print(table, csv, out);
  if (csv) return 0;
  // The table shows only the number of reports, so their texts follow here; the CSV already has
  // them in its last column.
  for (const QuestionStats& q : questions) {
    if (q.faults.empty()) continue;
    out << "\nPergunta " << q.id << " (" << q.subject << "): " << Cut(q.text, kTextWidth) << "\n";
    for (const QuestionFault& fault : q.faults)
      out << "  " << fault.when << "  " << fault.reporter << ": " << fault.note << "\n";
  }
  return 0;
}

}  // namespace

bool IsTeacherCommand(const CommandLine& line) {
  if (line.words.size() != 2) return false;
  const std::string command = line.words[0] + " " + line.words[1];
  // A name added here needs its own branch in RunTeacherCommand, which treats whatever is left
  // over as "report questions".
  for (const char* name : {"class list", "user list", "user import", "user password",
                           "report class", "report questions"})
    if (command == name) return true;
  return false;
}

int RunTeacherCommand(Database& db, const CommandLine& line, const char* usage, std::ostream& out,
                      std::ostream& err) {
  const std::string command = line.words[0] + " " + line.words[1];
  const bool csv = line.flags.count("--csv") > 0;
  const std::string code = line.Value("--class");
  // --csv names the file only for the import; elsewhere it asks for CSV on the output.
  const bool file_given = !line.Value("--csv").empty();
  auto wrong = [&] {
    err << usage;
    return 2;
  };
  if (command == "user import")
    return code.empty() || !file_given ? wrong()
                                       : UserImport(db, code, line.Value("--csv"), out, err);
  // The import is already handled, so a value after --csv is a mistake here: "class list --csv
  // turmas.csv" prints the usage and returns 2 instead of ignoring the file name.
  if (file_given) return wrong();
  if (command == "class list") return ClassList(db, csv, out, err);
  if (command == "user list") return code.empty() ? wrong() : UserList(db, code, csv, out, err);
  if (command == "user password")
    return line.Value("--user").empty() ? wrong()
                                        : UserPassword(db, line.Value("--user"), csv, out, err);
  if (command == "report class")
    return code.empty() ? wrong() : ReportClassCommand(db, code, csv, out, err);
  return ReportQuestionsCommand(db, line.Value("--subject"), csv, out, err);
}

}  // namespace Server
