// The teacher's command line: lists, the students' import, password resets and the reports,
// each a table of good and bad inputs run through the real command line on a seeded school.
#include <sstream>

#include "server/cli.h"
#include "server/csv.h"
#include "server/reports.h"
#include "server/student_import.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

// Runs the teacher's commands against a small seeded school and checks the exit code, the printed
// text and the rows left behind. SetUp makes two classes, three students, a teacher and a guest;
// Run then hands the arguments and that database's path to RunCommandLine, leaving the latest
// output in out_ and err_. Answers, tokens and fault reports are inserted straight through db_,
// which stays open beside the command's own access to the same database. Results are read back
// with SqlInt and Student, or from the printed text with OutputRows and PasswordPrintedFor.
class ClassroomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestDir("classroom_test");
    database_.Choose(dir_ / "escola.db");
    // A skip or fatal failure raised inside Choose returns from Choose alone. Without this check
    // the seeding would carry on with no database chosen.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(db_.Open(DbPath()));
    ASSERT_EQ(Server::AddClass(db_, "T6A", "6º Ano A", false), "");
    // The last argument shows up as the final column of "class list": "não" for T6A, "sim" for
    // T6B.
    ASSERT_EQ(Server::AddClass(db_, "T6B", "6º Ano B", true), "");
    ana_ = AddUser("ana@escola.test", "student", "T6A", "Ana Souza");
    bia_ = AddUser("bia@escola.test", "student", "T6A", "Bia Lima");
    AddUser("caio@escola.test", "student", "T6B", "Caio Dias");
    prof_ = AddUser("prof@escola.test", "teacher", "T6A", "Profa Helena");
    // Fixes a known user name: the reset test finds the account by it, and the import test expects
    // a clash with it.
    ASSERT_TRUE(db_.Exec("UPDATE users SET username = 'ana' WHERE id = " + std::to_string(ana_)));
    // A guest has the students' role 2 but no class here, so it appears in no class list or
    // report. It is there for the password command to refuse.
    ASSERT_TRUE(
        db_.Exec("INSERT INTO users(role_id, username, name, is_guest) "
                 "VALUES (2, 'Convidado12345', 'Convidado#', 1)"));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The seeded accounts share the password "senha123", which the reset test later expects to stop
  // working. The check is an EXPECT because an ASSERT can't be used in a function that returns a
  // value; on failure the id may stay 0.
  std::int64_t AddUser(const std::string& email, const std::string& role, const std::string& code,
                       const std::string& name) {
    std::int64_t id = 0;
    Server::NewUser user{email, "senha123", role, code, "", name};
    EXPECT_EQ(Server::AddUser(db_, user, &id), "");
    return id;
  }

  std::string DbPath() const { return database_.Target(); }

  // Both streams are emptied first, so a check can't be met by text from an earlier command. The
  // database option is added here, so callers must leave --db out of args.
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    args.push_back("--db");
    args.push_back(DbPath());
    return Server::RunCommandLine(args, out_, err_);
  }

  // Binary mode keeps the byte-order mark and CRLF line ends exactly as given. The stream is a
  // temporary that closes at the end of its statement, so the file is complete before its path is
  // returned.
  std::string WriteFile(const std::string& name, const std::string& text) {
    std::ofstream((dir_ / name).string(), std::ios::binary) << text;
    return (dir_ / name).string();
  }

  // Gives -1 when the query can't be prepared or has no row, which keeps a failure apart from a
  // true count of 0. The value is copied out before the statements are released.
  std::int64_t SqlInt(const std::string& sql) {
    Server::Statement* query = db_.Prepare(sql);
    std::int64_t value = query && query->Step() ? query->Int(0) : -1;
    db_.ReleaseStatements();
    return value;
  }

  // A subject with `count` questions; returns the first question's id.
  std::int64_t AddQuestions(const std::string& subject, int count) {
    std::string bank = R"({"subjects": [{"name": ")" + subject + R"(", "questions": [)";
    for (int i = 0; i < count; ++i)
      bank += std::string(i ? "," : "") + R"({"text": "Pergunta )" + std::to_string(i) +
              R"(", "options": ["a", "b"], "correct": [0]})";
    EXPECT_EQ(Server::ImportQuestions(db_, bank + "]}]}", "."), "");
    // Assumes the import just made took consecutive ids at the top of the table: with a highest id
    // of 7 and a count of 3, the first is 7 - 3 + 1 = 5. Callers reach the others as first + 1 and
    // first + 2.
    return SqlInt("SELECT MAX(id) FROM questions") - count + 1;
  }

  // Stores 10 for a right answer and 0 for a wrong one, the difference the reports count by. A
  // failed ASSERT in here leaves this helper but not the calling test.
  void Answer(std::int64_t user, std::int64_t question, bool right,
              const std::string& when = "2026-03-10 10:00:00") {
    Server::Statement* insert = db_.Prepare(
        "INSERT INTO answers(user_id, question_id, score, created_at) VALUES (?, ?, ?, ?)");
    ASSERT_TRUE(
        insert &&
        insert->Bind(1, user).Bind(2, question).Bind(3, right ? 10 : 0).Bind(4, when).Run());
    db_.ReleaseStatements();
  }

  // The note is bound as a parameter, so quotes and commas in it reach the table unchanged. The
  // time is always given by the caller because the question report is ordered by it.
  void ReportFault(std::int64_t user, std::int64_t question, const std::string& note,
                   const std::string& when) {
    Server::Statement* insert = db_.Prepare(
        "INSERT INTO question_reports(user_id, question_id, note, created_at) VALUES (?, ?, ?, ?)");
    ASSERT_TRUE(insert &&
                insert->Bind(1, user).Bind(2, question).Bind(3, note).Bind(4, when).Run());
    db_.ReleaseStatements();
  }

  struct StudentRow {
    std::string name, email, hash;
  };
  // An unknown user name gives a row of empty strings, so the caller's comparison of the name
  // fails. COALESCE makes a missing e-mail read as an empty string too.
  StudentRow Student(const std::string& username) {
    Server::Statement* find = db_.Prepare(
        "SELECT name, COALESCE(email, ''), password_hash FROM users WHERE username = ?");
    StudentRow row;
    if (find && find->Bind(1, username).Step()) row = {find->Text(0), find->Text(1), find->Text(2)};
    db_.ReleaseStatements();
    return row;
  }

  // The last word of the printed row of that user name.
  std::string PasswordPrintedFor(const std::string& username) {
    std::istringstream lines(out_.str());
    // The two spaces on both sides make the name match as a whole column, so "ana" doesn't find
    // the row of "ana.souza". What follows the last space is returned, which suits made passwords;
    // a row ending in "(a da planilha)" would give "planilha)".
    for (std::string line; std::getline(lines, line);)
      if (line.find("  " + username + "  ") != std::string::npos)
        return line.substr(line.find_last_of(' ') + 1);
    return "";
  }

  // Meant for a run with --csv. The heading is kept as row 0, so tests expect one row more than
  // there are records and read the data from row 1.
  std::vector<Server::CsvRow> OutputRows() {
    Server::CsvTable table = Server::ReadCsv(out_.str());
    EXPECT_EQ(table.error, "");
    return table.rows;
  }

  std::filesystem::path dir_;
  // Members are destroyed in reverse order of declaration, so the connection in db_ closes before
  // this object removes the database under it.
  TestDatabase database_;  // dropped after db_
  Server::Database db_;
  std::int64_t ana_ = 0, bia_ = 0, prof_ = 0;
  std::ostringstream out_, err_;
};

TEST_F(ClassroomTest, EveryCommandTakesGoodInputAndRefusesBadInputClearly) {
  // The columns are name, user name, e-mail and password. There is no heading line, so the first
  // line is already a student.
  const std::string good_csv = WriteFile("boa.csv", "Davi Rocha,davi,,segredo1\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;  // on the output for 0, on the error stream otherwise
  };
  // Code 0 is success, 1 a well-formed command that is refused, 2 a wrongly written one. The cases
  // share one database and run in order: the last import fails just because the one before it has
  // already added "davi".
  const std::vector<Case> cases = {
      {{"class", "list"}, 0, "T6A"},
      {{"class", "list", "extra"}, 2, "usage:"},
      {{"user", "list", "--class", "t6a"}, 0, "Bia Lima"},  // codes in any case
      {{"user", "list", "--class", "NADA"}, 1, "nenhuma turma tem o código NADA"},
      {{"user", "list"}, 2, "usage:"},
      {{"user", "import", "--class", "NADA", "--csv", good_csv}, 1, "nenhuma turma"},
      {{"user", "import", "--class", "T6A"}, 2, "usage:"},
      {{"user", "import", "--class", "T6A", "--csv", (dir_ / "falta.csv").string()},
       1,
       "não foi possível ler"},
      {{"user", "password", "--user", "ninguem"}, 1, "nenhuma conta"},
      {{"user", "password", "--user", "Convidado12345"}, 1, "convidado"},
      {{"user", "password"}, 2, "usage:"},
      {{"report", "class", "--class", "T6B"}, 0, "Caio Dias"},
      {{"report", "class", "--class", "NADA"}, 1, "nenhuma turma"},
      {{"report", "class", "--class", "T6A", "--csv", "saida.csv"}, 2, "usage:"},
      {{"report", "questions"}, 0, "Nenhuma pergunta"},
      {{"report", "questions", "--subject", "Alquimia"}, 1, "nenhuma matéria se chama Alquimia"},
      {{"report", "everything"}, 2, "usage:"},
      {{"user", "import", "--class", "T6A", "--csv", good_csv}, 0, "1 aluno importado"},
      {{"user", "import", "--class", "T6A", "--csv", good_csv}, 1, "já existe uma conta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(Run(c.args), c.code) << err_.str();
    EXPECT_NE((c.code == 0 ? out_ : err_).str().find(c.says), std::string::npos)
        << out_.str() << err_.str();
    // Refusals must start with "erro: ". Code 2 is left out because it prints the usage text
    // instead.
    if (c.code == 1) {
      EXPECT_EQ(err_.str().rfind("erro: ", 0), 0u);
    }
  }
  // A mistyped database is refused, never made anew and empty.
  std::vector<std::string> args = {"class", "list", "--db", (dir_ / "outra.db").string()};
  // Calls the command line directly, since Run would add a second --db naming the real database.
  EXPECT_EQ(Server::RunCommandLine(args, out_, err_), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "outra.db"));
}

TEST_F(ClassroomTest, ImportAddsTheWholeClassAndPrintsTheMadePasswordsOnce) {
  // As a Brazilian spreadsheet saves it: a byte-order mark, ';', quotes, CRLF, padding.
  std::string csv = WriteFile("turma.csv",
                              "\xEF\xBB\xBFNome;Usuário;E-mail;Senha\r\n"
                              "João da Conceição;;;;\r\n"
                              "\"Maria; a \"\"Grande\"\"\";maria.g;maria@escola.test;segredo9\r\n"
                              "\r\n"
                              "Ana Souza;;;\r\n");  // "ana" is taken: a number is added
  // Three students come from a file with a heading and a blank line, so neither is counted. The
  // ';' inside Maria's quoted name must not split it.
  ASSERT_EQ(Run({"user", "import", "--class", "T6B", "--csv", csv}), 0) << err_.str();
  EXPECT_NE(out_.str().find("3 alunos importados"), std::string::npos);
  EXPECT_NE(out_.str().find("(a da planilha)"), std::string::npos);

  // A blank user name is made from the person's name: lower case, no accents, the middle "da" left
  // out. Ana Souza becomes "ana.souza", which is free even though the seeded Ana Souza is called
  // "ana".
  StudentRow joao = Student("joao.conceicao");
  StudentRow maria = Student("maria.g");
  StudentRow ana = Student("ana.souza");
  EXPECT_EQ(joao.name, "João da Conceição");
  EXPECT_EQ(maria.name, "Maria; a \"Grande\"");
  EXPECT_EQ(maria.email, "maria@escola.test");
  EXPECT_EQ(ana.name, "Ana Souza");
  EXPECT_TRUE(Server::VerifyPassword(maria.hash, "segredo9"));
  // The made password is on the output and is the one stored (as a hash only).
  std::string made = PasswordPrintedFor("joao.conceicao");
  // PasswordPrintedFor gives an empty string when it finds no row, so this stops the test before
  // an empty password is compared.
  ASSERT_EQ(made.size(), 8u);
  EXPECT_TRUE(Server::VerifyPassword(joao.hash, made));
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM users WHERE password_hash = '" + made + "'"), 0);
  // The three imported students and Caio, who was in T6B from the start.
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM memberships m JOIN classes c ON c.id = m.class_id "
                   "WHERE c.code = 'T6B'"),
            4);
  // A blank e-mail has to be stored as NULL. An empty string would fail the condition for João and
  // Ana and bring the count below 3.
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM users WHERE username IN ('joao.conceicao', 'maria.g', "
                   "'ana.souza') AND verified = 1 AND role_id = 2 AND "
                   "(email IS NULL OR username = 'maria.g')"),
            3);
}

TEST_F(ClassroomTest, AFileWithOneBadRowImportsNothing) {
  const std::string first = "Rui Alves,rui,,segredo1\nEva Dias,,,\n";
  const std::vector<std::pair<std::string, std::string>> bad = {
      {first + "Leo,leo,nao-e-email,\n", "linha 3: o e-mail \"nao-e-email\" não é válido"},
      {first + ",semnome,,\n", "linha 3: falta o nome"},
      {first + "Leo,l,,\n", "linha 3: o usuário \"l\" não serve"},
      {first + "Leo,leo ramos,,\n", "não serve"},
      {first + "Leo,RUI,,\n", "linha 3: o usuário RUI aparece duas vezes"},
      {first + "Leo,ana,,\n", "linha 3: já existe uma conta com o usuário ana"},
      {first + "Leo,,bia@escola.test,\n", "já existe uma conta com o e-mail bia@escola.test"},
      {first + "Leo,,x@y.test,\nLia,,X@y.test,\n", "linha 4: o e-mail X@y.test aparece duas vezes"},
      {first + "Leo,leo,,curta\n", "linha 3: a senha precisa de 6"},
      {first + "Leo,leo,,segredo1,extra\n", "linha 3: mais de 4 colunas"},
      {first + "\"Leo,leo,,\n", "linha 3: aspas abertas"},
      {first + "Le\xE3o,,,\n", "CSV UTF-8"},  // Latin-1, as an old spreadsheet saves
      {"nome,usuario\n", "não tem nenhum aluno"},
      {"", "não tem nenhum aluno"},
  };
  // The count must come back to this after each case. If one import got through, "rui" would be
  // taken and the later cases would fail for that reason instead of their own.
  const std::int64_t users = SqlInt("SELECT COUNT(*) FROM users");
  for (const auto& [text, says] : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Run({"user", "import", "--class", "T6A", "--csv", WriteFile("ruim.csv", text)}), 1);
    EXPECT_NE(err_.str().find(says), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("nenhum aluno foi importado"), std::string::npos);
    EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM users"), users);
  }
  // A row the database itself refuses half-way undoes the rows before it.
  ASSERT_TRUE(db_.Exec(
      db_.IsPostgres()
          ? "CREATE FUNCTION refuse_eva() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
            "NEW.username = 'eva.dias' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$;"
            "CREATE TRIGGER refuse BEFORE INSERT ON users FOR EACH ROW EXECUTE FUNCTION "
            "refuse_eva()"
          : "CREATE TEMP TRIGGER refuse BEFORE INSERT ON users WHEN NEW.username = "
            "'eva.dias' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  Server::StudentImport refused = Server::ImportStudents(db_, "T6A", first);
  EXPECT_NE(refused.error.find("linha 2: "), std::string::npos) << refused.error;
  EXPECT_TRUE(refused.students.empty());
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM users"), users);
  // Must come before the next import, which adds "eva.dias" again.
  ASSERT_TRUE(db_.Exec(db_.IsPostgres() ? "DROP TRIGGER refuse ON users" : "DROP TRIGGER refuse"));
  // The same rows without the bad one go in.
  Server::StudentImport good = Server::ImportStudents(db_, "T6A", first);
  ASSERT_EQ(good.error, "");
  ASSERT_EQ(good.students.size(), 2u);
  EXPECT_EQ(good.students[0].password, "");  // the file's own
  // The same name is given again without a suffix, so the failed attempt left nothing that holds
  // it.
  EXPECT_EQ(good.students[1].username, "eva.dias");
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM users"), users + 2);
}

TEST_F(ClassroomTest, APasswordResetEndsTheSessionsAndTheOldPassword) {
  // The far expiry date means a token can disappear only by being removed. Bia's token is the
  // control: resetting Ana's password must leave it alone.
  ASSERT_TRUE(db_.Exec("INSERT INTO tokens(hash, user_id, expires_at) VALUES ('t1', " +
                       std::to_string(ana_) + ", '2099-01-01 00:00:00'), ('t2', " +
                       std::to_string(bia_) + ", '2099-01-01 00:00:00')"));
  // Both spellings lead to the same account: first the user name, then the e-mail in a different
  // case. The second round replaces the password made in the first.
  for (const std::string login : {"ana", "ANA@escola.test"}) {
    ASSERT_EQ(Run({"user", "password", "--user", login, "--csv"}), 0) << err_.str();
    std::vector<Server::CsvRow> rows = OutputRows();
    // A heading and one account. Column 1 of the second row is the new password, checked below
    // against the stored hash.
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1].size(), 2u);
    std::string hash;
    {
      Server::Statement* find = db_.Prepare("SELECT password_hash FROM users WHERE id = ?");
      ASSERT_TRUE(find && find->Bind(1, ana_).Step());
      hash = find->Text(0);
      db_.ReleaseStatements();
    }
    EXPECT_TRUE(Server::VerifyPassword(hash, rows[1][1]));
    EXPECT_FALSE(Server::VerifyPassword(hash, "senha123"));
  }
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM tokens WHERE user_id = " + std::to_string(ana_)), 0);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM tokens WHERE user_id = " + std::to_string(bia_)), 1);
}

TEST_F(ClassroomTest, TheClassReportCountsEachStudentsAnswersPerSubject) {
  std::int64_t math = AddQuestions("Matemática", 3);
  std::int64_t port = AddQuestions("Português", 2);
  Answer(ana_, math, true, "2026-03-10 10:00:00");
  // Ana's latest answer is neither the last inserted nor in the last subject, so the report has to
  // take the greatest time across all her answers.
  Answer(ana_, math + 1, true, "2026-03-11 09:30:00");
  Answer(ana_, math + 2, false, "2026-03-10 11:00:00");
  Answer(ana_, port, false, "2026-03-09 08:00:00");
  Answer(prof_, math, true);  // staff do not count
  ASSERT_TRUE(db_.Exec("UPDATE users SET magic_power = 420, experience = 500 WHERE id = " +
                       std::to_string(ana_)));

  Server::ClassResults report;
  ASSERT_EQ(Server::ReportClass(db_, "T6A", report), "");
  EXPECT_EQ(report.subjects, (std::vector<std::string>{"Matemática", "Português"}));
  ASSERT_EQ(report.students.size(), 2u);  // the teacher is no student
  const Server::StudentResults& ana = report.students[0];
  EXPECT_EQ(ana.name, "Ana Souza");
  EXPECT_EQ(ana.magic_power, 420);
  EXPECT_GT(ana.level, 1);
  // The entries follow the order of report.subjects: index 0 is Matemática with 2 right and 1
  // wrong, index 1 is Português with 0 and 1.
  EXPECT_EQ(ana.subjects[0].right, 2);
  EXPECT_EQ(ana.subjects[0].wrong, 1);
  EXPECT_EQ(ana.subjects[1].right, 0);
  EXPECT_EQ(ana.subjects[1].wrong, 1);
  EXPECT_EQ(ana.last_activity, "2026-03-11 09:30:00");
  // Bia has answered nothing but is still listed. Her empty time is printed as "nunca" in the
  // plain table.
  EXPECT_EQ(report.students[1].last_activity, "");

  ASSERT_EQ(Run({"report", "class", "--class", "T6A", "--csv"}), 0);
  std::vector<Server::CsvRow> rows = OutputRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Server::CsvRow{"Aluno", "Usuário", "Poder mágico", "Nível",
                                     "Matemática certas", "Matemática erradas", "Português certas",
                                     "Português erradas", "Última atividade"}));
  // A subject takes two columns here, right then wrong, so Ana's results read 2, 1, 0, 1. The
  // plain table joins them as "2/1".
  EXPECT_EQ(rows[1], (Server::CsvRow{"Ana Souza", "ana", "420", std::to_string(ana.level), "2", "1",
                                     "0", "1", "2026-03-11 09:30:00"}));
  ASSERT_EQ(Run({"report", "class", "--class", "T6A"}), 0);
  EXPECT_NE(out_.str().find("2/1"), std::string::npos);
  EXPECT_NE(out_.str().find("nunca"), std::string::npos);
}

TEST_F(ClassroomTest, TheQuestionReportPutsTheNewestFaultsFirst) {
  std::int64_t math = AddQuestions("Matemática", 3);
  std::int64_t port = AddQuestions("Português", 1);
  Answer(ana_, math, true);
  Answer(bia_, math, false);
  Answer(bia_, math + 1, true);
  ReportFault(ana_, math + 2, "A resposta certa está errada, \"b\"", "2026-03-01 10:00:00");
  ReportFault(bia_, math + 1, "Falta uma opção", "2026-03-02 10:00:00");
  ReportFault(ana_, math + 2, "Ainda errada", "2026-03-05 10:00:00");

  std::vector<Server::QuestionStats> all;
  ASSERT_EQ(Server::ReportQuestions(db_, "", all), "");
  ASSERT_EQ(all.size(), 4u);
  // This question also has the oldest report, of 1 March, but its newest, of 5 March, decides its
  // place ahead of the one reported on 2 March.
  EXPECT_EQ(all[0].id, math + 2);  // the newest report
  ASSERT_EQ(all[0].faults.size(), 2u);
  EXPECT_EQ(all[0].faults[0].note, "Ainda errada");
  EXPECT_EQ(all[0].faults[0].reporter, "Ana Souza");
  EXPECT_EQ(all[1].id, math + 1);
  // Questions with no report come after the reported ones. This one has one right answer out of
  // two, hence 50 percent.
  EXPECT_EQ(all[2].id, math);
  EXPECT_EQ(all[2].answered, 2);
  EXPECT_EQ(all[2].PercentRight(), 50);
  EXPECT_EQ(all[3].id, port);
  // Nobody has answered this question, so the percentage must be 0 and not a division by zero.
  EXPECT_EQ(all[3].PercentRight(), 0);

  // The subject is found although its first letter is in another case, and the report then holds
  // that subject's single question.
  ASSERT_EQ(Run({"report", "questions", "--subject", "português", "--csv"}), 0);
  std::vector<Server::CsvRow> rows = OutputRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], std::to_string(port));
  ASSERT_EQ(Run({"report", "questions", "--csv"}), 0);
  rows = OutputRows();
  ASSERT_EQ(rows.size(), 5u);
  // Equal widths show that the quotes and comma in the note didn't split the row, and that columns
  // 6 to 8 can be read: the number of reports, the newest time and the notes.
  ASSERT_EQ(rows[1].size(), rows[0].size());
  EXPECT_EQ(rows[1][6], "2");
  EXPECT_EQ(rows[1][7], "2026-03-05 10:00:00");
  EXPECT_NE(rows[1][8].find("A resposta certa está errada, \"b\""), std::string::npos);
  ASSERT_EQ(Run({"report", "questions"}), 0);
  EXPECT_LT(out_.str().find("Ainda errada"), out_.str().find("A resposta certa"));
}

TEST_F(ClassroomTest, ListsGiveEveryClassAndMember) {
  ASSERT_EQ(Run({"class", "list", "--csv"}), 0);
  std::vector<Server::CsvRow> rows = OutputRows();
  ASSERT_EQ(rows.size(), 3u);
  // The numbers are students, then staff. Ana and Bia make 2 and Profa Helena 1; T6B has just
  // Caio.
  EXPECT_EQ(rows[1], (Server::CsvRow{"T6A", "6º Ano A", "2", "1", "não"}));
  EXPECT_EQ(rows[2], (Server::CsvRow{"T6B", "6º Ano B", "1", "0", "sim"}));
  ASSERT_EQ(Run({"user", "list", "--class", "T6A", "--csv"}), 0);
  rows = OutputRows();
  // A heading, the teacher and two students.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][0], "Profa Helena");  // staff first
  EXPECT_EQ(rows[1][4], "professor");
  EXPECT_EQ(rows[2], (Server::CsvRow{"Ana Souza", "ana", "ana@escola.test", "", "aluno", "sim"}));
}

}  // namespace
}  // namespace ServerTests
