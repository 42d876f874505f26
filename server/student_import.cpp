/*
 * Makes accounts for a class from CSV text and replaces a lost password, reporting failures as
 * Portuguese messages where an empty string means success. An import goes through stages that must
 * keep their order: the rows are checked without the database, the class and the names are looked
 * up, the passwords are hashed, and the accounts are written in one transaction. Hashing runs
 * outside the lookup and write transactions, so the write must still cope with a name taken
 * meanwhile. Students, hashes and lines are paired by position.
 */
#include "server/student_import.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "server/account_names.h"
#include "server/csv.h"
#include "server/database.h"
#include "server/nicknames.h"
#include "server/reports.h"
#include "server/security.h"

namespace Server {
namespace {

constexpr size_t kMostStudents = 2000;
constexpr size_t kNameLength = 80;
// FreeUsername appends at most four digits, so 20 + 4 stays within the 24 characters that
// CheckLine's message allows.
constexpr size_t kGeneratedUsername = 20;  // room left for a number that makes it unique
const char kBusy[] = "o banco de dados está ocupado; tente de novo em instantes";
const char kDatabaseError[] = "erro do banco de dados (veja o registro do servidor)";

// Blank text comes back empty, so a cell holding only spaces or tabs counts as missing.
std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsHeader(const CsvRow& row) {
  std::string first = Lower(Trimmed(row[0]));
  return first == "nome" || first == "name";
}

std::string CheckLine(const StudentLine& s) {
  const std::string at = "linha " + std::to_string(s.line) + ": ";
  if (s.name.empty()) return at + "falta o nome do aluno";
  if (!ReadableText(s.name, kNameLength))
    return at +
           "o nome tem mais de 80 letras ou caracteres inválidos (salve a planilha como "
           "\"CSV UTF-8\")";
  if (!s.username.empty() && !ValidUsername(s.username))
    return at + "o usuário \"" + s.username +
           "\" não serve: use de 3 a 24 letras sem acento, números, _ . ou -";
  if (!s.email.empty() && !ValidEmail(s.email))
    return at + "o e-mail \"" + s.email + "\" não é válido";
  if (!s.password.empty() && (s.password.size() < 6 || !ReadableText(s.password, 128)))
    return at + "a senha precisa de 6 a 128 caracteres";
  return {};
}

// ASCII letters of a name, accents dropped: "João Conceição" gives "joao conceicao".
std::string Folded(const std::string& name) {
  // U+00C0 to U+00FF, two bytes in UTF-8 (0xC3 then 0x80..0xBF); '.' is no letter.
  static const char kLatin[] = "aaaaaaaceeeeiiiidnooooo.ouuuuy.saaaaaaaceeeeiiiidnooooo.ouuuuy.y";
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = name[i];
    if (std::isalnum(c)) {
      out.push_back(static_cast<char>(std::tolower(c)));
    } else if (c == 0xC3 && i + 1 < name.size() && (name[i + 1] & 0xC0) == 0x80) {
      // ++i also consumes the second byte, so the loop doesn't meet it again as a character of its
      // own.
      char folded = kLatin[static_cast<unsigned char>(name[++i]) - 0x80];
      out.push_back(folded == '.' ? ' ' : folded);
    } else {
      // Anything else separates words: "D'Avila" becomes "d avila", and a name in Cyrillic becomes
      // only spaces.
      out.push_back(' ');
    }
  }
  return out;
}

// "first.last" of the name, or "aluno" when the name has no letter to keep.
std::string UsernameBase(const std::string& name) {
  std::vector<std::string> words;
  std::string word;
  // The added space ends the last word, which would otherwise never reach `words`.
  for (char c : Folded(name) + " ") {
    if (c != ' ') {
      word.push_back(c);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is emptied before the next word.
      word.clear();
    }
  }
  if (words.empty()) return "aluno";
  // Middle words are dropped: "Maria Clara dos Santos" gives "maria.santos".
  std::string base = words.size() == 1 ? words[0] : words.front() + "." + words.back();
  base = base.substr(0, kGeneratedUsername);
  // Generated names don't pass through CheckLine, so the three-character minimum is met here: "Jó"
  // folds to "jo" and becomes "jo_aluno".
  return base.size() < 3 ? base + "_aluno" : base;
}

// A failed Prepare counts as a match, which makes callers refuse the name instead of risking a
// duplicate.
bool Taken(Database& db, const char* sql, const std::string& value) {
  Statement* find = db.Prepare(sql);
  return !find || find->Bind(1, value).Step();  // in doubt, taken
}

bool UsernameTaken(Database& db, const std::string& name) {
  return Taken(db, "SELECT 1 FROM users WHERE username = ? COLLATE NOCASE", name);
}

bool EmailTaken(Database& db, const std::string& email) {
  return Taken(db, "SELECT 1 FROM users WHERE email = ? COLLATE NOCASE", email);
}

// Tries "ana.silva", then "ana.silva2" up to "ana.silva9999", skipping names in `used` as well as
// existing accounts. Returns empty when none is free. The caller must add the result to `used`,
// since nothing here reserves it.
std::string FreeUsername(Database& db, const std::string& base, std::set<std::string>& used) {
  for (int number = 1; number < 10000; ++number) {
    std::string name = number == 1 ? base : base + std::to_string(number);
    if (!used.count(Lower(name)) && !UsernameTaken(db, name)) return name;
  }
  return {};
}

// The file's names against the accounts there are, and user names for those without one.
std::string NameEveryone(Database& db, std::vector<StudentLine>& lines) {
  Transaction snapshot(db, false);
  std::set<std::string> used;
  // Names given in the file are collected before any is generated; otherwise an early row could be
  // handed the name a later row asks for.
  for (const StudentLine& s : lines) {
    const std::string at = "linha " + std::to_string(s.line) + ": ";
    if (!s.username.empty() && UsernameTaken(db, s.username))
      return at + "já existe uma conta com o usuário " + s.username;
    if (!s.email.empty() && EmailTaken(db, s.email))
      return at + "já existe uma conta com o e-mail " + s.email;
    if (!s.username.empty()) used.insert(Lower(s.username));
  }
  for (StudentLine& s : lines) {
    if (!s.username.empty()) continue;
    s.username = FreeUsername(db, UsernameBase(s.name), used);
    if (s.username.empty()) return "linha " + std::to_string(s.line) + ": sem usuário livre";
    used.insert(Lower(s.username));
  }
  return {};
}

// A write transaction that really began (another program may hold the database).
bool Began(Database& db) {
  return db.InTransaction();
}

// Works inside the caller's transaction and undoes nothing itself: after an error the caller must
// call Fail, as the account row may exist without its membership.
std::string Insert(Database& db, std::int64_t class_id, ImportedStudent& student,
                   const std::string& hash) {
  // NULLIF stores an empty e-mail as NULL, so students without one don't share the value ''.
  Statement* insert = db.Prepare(
      "INSERT INTO users(role_id, username, email, password_hash, name, verified) "
      "VALUES (2, ?, NULLIF(?, ''), ?, ?, 1)");
  if (!insert || !insert->Bind(1, student.username)
                      .Bind(2, student.email)
                      .Bind(3, hash)
                      .Bind(4, student.name)
                      .Run())
    return "não foi possível criar a conta de " + student.username + " (usuário ou e-mail em uso?)";
  // Read before the second insert, which would replace the last row id.
  student.id = db.LastInsertId();
  Statement* join = db.Prepare("INSERT INTO memberships(user_id, class_id) VALUES (?, ?)");
  if (!join || !join->Bind(1, student.id).Bind(2, class_id).Run()) return kDatabaseError;
  return {};
}

}  // namespace

std::string NewPassword() {
  static const char kLetters[] = "abcdefghjkmnpqrstuvwxyz23456789";
  std::string password;
  // sizeof counts the terminating zero, hence the - 1: the index runs from 0 to 30 over 31
  // characters. randombytes_uniform picks without modulo bias.
  for (int i = 0; i < 8; ++i)
    password.push_back(kLetters[randombytes_uniform(sizeof kLetters - 1)]);
  return password;
}

// On an error `out` may already hold the rows before the bad one, so use it only when the result
// is empty.
std::string ParseStudents(std::string_view csv, std::vector<StudentLine>& out) {
  out.clear();
  CsvTable table = ReadCsv(csv);
  if (!table.error.empty()) return table.error;
  size_t first = !table.rows.empty() && IsHeader(table.rows[0]) ? 1 : 0;
  // Catches an empty table (0 <= 0) and a lone header (1 <= 1), and keeps the unsigned subtraction
  // below from wrapping.
  if (table.rows.size() <= first) return "o arquivo não tem nenhum aluno";
  if (table.rows.size() - first > kMostStudents) return "no máximo 2000 alunos por arquivo";
  std::set<std::string> usernames, emails;
  for (size_t i = first; i < table.rows.size(); ++i) {
    CsvRow row = table.rows[i];
    for (std::string& field : row) field = Trimmed(field);
    while (row.size() > 4 && row.back().empty()) row.pop_back();  // spreadsheets pad rows
    StudentLine s{table.lines[i], row[0], row.size() > 1 ? row[1] : "",
                  row.size() > 2 ? row[2] : "", row.size() > 3 ? row[3] : ""};
    const std::string at = "linha " + std::to_string(s.line) + ": ";
    if (row.size() > 4) return at + "mais de 4 colunas (nome, usuário, e-mail, senha)";
    if (std::string problem = CheckLine(s); !problem.empty()) return problem;
    // Compared in lower case because the account lookups ignore case too: "Ana" and "ana" are one
    // name to them.
    if (!s.username.empty() && !usernames.insert(Lower(s.username)).second)
      return at + "o usuário " + s.username + " aparece duas vezes no arquivo";
    if (!s.email.empty() && !emails.insert(Lower(s.email)).second)
      return at + "o e-mail " + s.email + " aparece duas vezes no arquivo";
    out.push_back(std::move(s));
  }
  return {};
}

StudentImport ImportStudents(Database& db, const std::string& class_code, std::string_view csv) {
  StudentImport result;
  std::vector<StudentLine> lines;
  ClassSummary summary;
  if ((result.error = ParseStudents(csv, lines)).empty()) {
    Transaction snapshot(db, false);
    if (!LookUpClass(db, class_code, summary)) result.error = NoClassMessage(class_code);
  }
  if (result.error.empty()) result.error = NameEveryone(db, lines);
  if (!result.error.empty()) return result;
  // Hashing is slow on purpose: done before the write lock, which the game server shares.
  std::vector<std::string> hashes;
  for (const StudentLine& s : lines) {
    ImportedStudent student{0, s.name, s.username, s.email,
                            s.password.empty() ? NewPassword() : ""};
    // `student.password` stays empty when the file gave one, so the result shows only passwords
    // made here.
    hashes.push_back(HashPassword(student.password.empty() ? s.password : student.password));
    // A fresh result is returned so that passwords of accounts never created don't reach the
    // caller.
    if (hashes.back().empty()) return {"não foi possível calcular as senhas", {}};
    result.students.push_back(std::move(student));
  }
  Transaction transaction(db);
  if (!Began(db)) return {kBusy, {}};
  for (size_t i = 0; i < result.students.size(); ++i) {
    if (std::string error = Insert(db, summary.id, result.students[i], hashes[i]); !error.empty()) {
      // Without Fail the students inserted before this one could be kept.
      transaction.Fail();
      return {"linha " + std::to_string(lines[i].line) + ": " + error, {}};
    }
  }
  return result;
}

std::string ResetPassword(Database& db, const std::string& login, std::string& new_password) {
  std::int64_t id = 0;
  {
    Transaction snapshot(db, false);
    // A login containing '@' is matched only against e-mails and any other only against user
    // names, so one account's user name can't select another by its e-mail.
    Statement* find = db.Prepare(
        "SELECT id, is_guest <> 0 OR COALESCE(password_hash, '') = '' FROM users "
        "WHERE (?1 LIKE '%@%' AND email = ?1 COLLATE NOCASE) "
        "OR (?1 NOT LIKE '%@%' AND username = ?1 COLLATE NOCASE)");
    if (!find) return kDatabaseError;
    if (login.empty() || !find->Bind(1, login).Step())
      return "nenhuma conta tem o usuário ou e-mail " + login;
    if (find->Int(1)) return login + " é um convidado, sem senha: ele se cadastra no jogo";
    id = find->Int(0);
  }
  std::string password = NewPassword();
  std::string hash = HashPassword(password);
  if (hash.empty()) return "não foi possível calcular a senha";
  Transaction transaction(db);
  if (!Began(db)) return kBusy;
  Statement* update = db.Prepare("UPDATE users SET password_hash = ? WHERE id = ?");
  // A new password ends every session of the account, as the game's own change does.
  Statement* revoke = db.Prepare("DELETE FROM tokens WHERE user_id = ?");
  // Both statements share the transaction: a changed password with old sessions left open must not
  // be stored.
  if (!update || !revoke || !update->Bind(1, hash).Bind(2, id).Run() ||
      !revoke->Bind(1, id).Run()) {
    transaction.Fail();
    return kDatabaseError;
  }
  // Set last, so the caller gets no password after a failure.
  new_password = password;
  return {};
}

}  // namespace Server
