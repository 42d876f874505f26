/*
 * Turns an argument list into one command and an exit status. Parse sorts the arguments into
 * words, flags and values, and RunCommandLine picks the command by its first words. The serve,
 * check, backup and migrate commands pass their paths or URIs on and open no Database here; the
 * teacher's commands go through RunTeacher, which insists on an existing database; the others
 * share the one that RunCommandLine opens for RunOnDatabase. Helpers that change data return an
 * error text, empty on success, which becomes status 0 or 1, while wrong arguments give 2.
 */
#include "server/cli.h"

#include <arpa/inet.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/backup.h"
#include "server/client_address.h"
#include "server/content.h"
#include "server/database.h"
#include "server/mail.h"
#include "server/migrate.h"
#include "server/postgres.h"
#include "server/schema.h"
#include "server/server.h"
#include "server/server_check.h"
#include "server/teacher_commands.h"

#ifndef ZELKORA_VERSION
// A build that defines its own version overrides this one. It must be a string literal, as it is
// streamed as text.
#define ZELKORA_VERSION "0.0.0"
#endif

namespace Server {
namespace {

// Used when --threads is absent. kHelp names the same number in its text, so the two change
// together.
constexpr int kServeThreads = 32;

// Goes out with wrong arguments and is also handed to RunTeacherCommand. Parse does not consult
// it: a new command or option has to be written here and in kHelp by hand.
const char* const kUsage =
    "usage:\n"
    "  zelkora-server serve --port N --db FILE [--host ADDRESS] [--cert C --key K]"
    " [--base /api/v03/] [--threads N] [--per-address N] [--max-connections N]"
    " [--trusted-proxy ADDRESS]...\n"
    "  zelkora-server check --port N --db FILE [--host ADDRESS] [--cert C --key K]\n"
    "  zelkora-server backup --db FILE --to FILE\n"
    "  zelkora-server seed --demo --db FILE\n"
    "  zelkora-server migrate --from FILE --to postgresql://...\n"
    "  zelkora-server class add --code CODE --name NAME [--verification] --db FILE\n"
    "  zelkora-server class list [--csv] --db FILE\n"
    "  zelkora-server user add --email E --password P [--role student|teacher|admin]"
    " [--class CODE] [--nickname N] [--name FULL] --db FILE\n"
    "  zelkora-server user confirm --email E --db FILE\n"
    "  zelkora-server user list --class CODE [--csv] --db FILE\n"
    "  zelkora-server user import --class CODE --csv FILE --db FILE\n"
    "  zelkora-server user password --user NAME [--csv] --db FILE\n"
    "  zelkora-server report class --class CODE [--csv] --db FILE\n"
    "  zelkora-server report questions [--subject S] [--csv] --db FILE\n"
    "  zelkora-server question import FILE --db FILE\n"
    "  zelkora-server lesson start|check|request|bonus|finish --class CODE [--user ID]"
    " [--value TEXT] --db FILE\n"
    "  zelkora-server settings set NAME VALUE --db FILE\n"
    "    NAME: motd, version_current, version_required, privacy_policy, quiz_layout,\n"
    "          feature.NAME (VALUE on|off[:message]), link.NAME (VALUE an address),\n"
    "          smtp.url (smtp://host:port), smtp.from, smtp.user, smtp.password,\n"
    "          smtp.outbox (the outbox folder; beside a SQLite file unless set)\n"
    "  zelkora-server --help | --version\n";

// Read by people and by help2man, which makes the manual page from it.
const char* const kHelp =
    "Usage: zelkora-server COMMAND [OPTION]... --db FILE|URI\n"
    "Serve the Zelkora quiz game to the players of a school from one SQLite database (or,\n"
    "for several servers of a network of schools, one PostgreSQL database), and manage its\n"
    "classes, students, questions and backups.\n"
    "\n"
    "Commands:\n"
    "  serve               serve the game's API until SIGINT or SIGTERM; prints\n"
    "                      \"listening on ADDRESS\" once it listens\n"
    "  check               tell whether the database, the address and the certificate\n"
    "                      of a serve command with the same options are usable\n"
    "  backup              copy the SQLite database to --to FILE while the server runs\n"
    "                      (PostgreSQL: its own tools, pg_dump and replicas)\n"
    "  seed --demo         load the demo school into a database without users\n"
    "  migrate             copy the whole SQLite database --from FILE into the empty\n"
    "                      PostgreSQL database --to URI (no password in it: libpq's\n"
    "                      PGPASSFILE or ~/.pgpass); every table's count is checked\n"
    "  class add           add a class (--code, --name, --verification)\n"
    "  class list          the classes with their numbers of students and teachers\n"
    "  user add            add a confirmed account (--email, --password, --role,\n"
    "                      --class, --nickname, --name)\n"
    "  user confirm        confirm the account of --email by hand\n"
    "  user list           the members of --class\n"
    "  user import         add the students of --csv FILE to --class: one row each of\n"
    "                      name, user name, e-mail, password (all but the name may be\n"
    "                      empty); prints the passwords it made, once\n"
    "  user password       give --user NAME (user name or e-mail) a new password and\n"
    "                      end its sessions\n"
    "  report class        per student of --class: magic power, level, right and wrong\n"
    "                      answers per subject, last activity\n"
    "  report questions    per question (of --subject): answers, share right and the\n"
    "                      players' reports of faults, newest first\n"
    "  question import     add the question bank of a JSON file\n"
    "  lesson EVENT        a live-lesson event: start, check, request, bonus, finish\n"
    "  settings set        NAME VALUE: motd, version_current, version_required,\n"
    "                      privacy_policy, quiz_layout, feature.NAME, link.NAME, smtp.*\n"
    "\n"
    "Options:\n"
    "      --db FILE|URI   the game's database: a SQLite file (serve and the add commands\n"
    "                      create it) or a postgresql:// URI without the password\n"
    "                      (libpq's password file: PGPASSFILE or ~/.pgpass)\n"
    "      --host ADDRESS  IPv4 address to listen on (default 127.0.0.1, this machine\n"
    "                      only; 0.0.0.0 listens on every network of the machine)\n"
    "      --port N        TCP port to listen on (0 picks a free one)\n"
    "      --cert FILE     PEM certificate: serve HTTPS (with --key)\n"
    "      --key FILE      PEM private key of the certificate\n"
    "      --base PATH     path of the API (default /api/v03/)\n"
    "      --threads N     request workers (default 32)\n"
    "      --per-address N\n"
    "                      open connections from one address (default 512)\n"
    "      --max-connections N\n"
    "                      open connections in all (default 4096)\n"
    "      --trusted-proxy ADDRESS\n"
    "                      a reverse proxy in front of the server (repeatable): from\n"
    "                      it, X-Forwarded-For or X-Real-IP give the player's address\n"
    "                      for limits and X-Forwarded-Proto tells HTTPS; from any other\n"
    "                      address these headers are ignored (default: none)\n"
    "      --to FILE       where backup writes the copy (replaced only by a whole copy);\n"
    "                      for migrate, the PostgreSQL database\n"
    "      --from FILE     the SQLite database migrate copies\n"
    "      --class CODE    the class a command works on\n"
    "      --user NAME     user name or e-mail of an account\n"
    "      --subject NAME  one subject of the question bank\n"
    "      --csv           print comma-separated values for a spreadsheet\n"
    "  -h, --help          display this help and exit\n"
    "      --version       output version information and exit\n"
    "\n"
    "Exit status:\n"
    "  0   done (check: everything is usable)\n"
    "  1   refused, or check found a problem: the reason is on standard error\n"
    "  2   wrong arguments: the usage is on standard error\n"
    "\n"
    "Examples:\n"
    "  Serve HTTPS to every network of the machine:\n"
    "    zelkora-server serve --host 0.0.0.0 --port 8443 --db jogo.db --cert server.crt"
    " --key server.key\n"
    "\n"
    "  Add the students of a spreadsheet saved as CSV to a class:\n"
    "    zelkora-server user import --class TURMA6A --csv turma6a.csv --db jogo.db\n"
    "\n"
    "  A class's results for a spreadsheet:\n"
    "    zelkora-server report class --class TURMA6A --csv --db jogo.db > turma6a.csv\n"
    "\n"
    "  Move a school from its SQLite file into PostgreSQL (server stopped):\n"
    "    zelkora-server migrate --from jogo.db --to postgresql://zelkora@db.rede/escola1\n"
    "\n"
    "  A copy of the database while the server runs:\n"
    "    zelkora-server backup --db jogo.db --to copia.db\n"
    "\n"
    "A school's set-up (systemd, HTTPS, firewall, backups, student PCs) is told in\n"
    "docs/school-server.md; several servers behind a reverse proxy on one PostgreSQL\n"
    "database in docs/school-network.md.\n";

// Options that take no value. One left out of this set would swallow the argument after it:
// without its entry, "seed --demo --db x.db" would store "--db" as the value of --demo and leave
// x.db behind as a second word.
const std::set<std::string> kFlags = {"--demo", "--verification"};

// "--csv" is a flag, except before a file name: "user import --csv FILE".
bool Parse(const std::vector<std::string>& args, CommandLine& parsed) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_next = i + 1 < args.size();
    // In "class list --csv --db x.db" the next argument starts with "--", so --csv is a flag; in
    // "user import --csv a.csv" it takes a.csv as its value. At the end of the line it is a flag
    // too.
    const bool csv_flag = arg == "--csv" && (!has_next || args[i + 1].rfind("--", 0) == 0);
    // Only a double dash marks an option, so "-h" or "-5" counts as a word.
    if (arg.rfind("--", 0) != 0) {
      parsed.words.push_back(arg);
    } else if (kFlags.count(arg) || csv_flag) {
      parsed.flags.insert(arg);
    } else if (has_next) {
      // Steps over the value, so it is never read as an option itself, even when it starts with
      // "--". Given twice, an option keeps its last value here and all of them, in order, in
      // `repeated`, which --trusted-proxy relies on.
      parsed.values[arg] = args[++i];
      parsed.repeated[arg].push_back(args[i]);
    } else {
      // An option that needs a value stands last. Unknown option names are not refused here; they
      // are stored like the others.
      return false;
    }
  }
  return true;
}

// The whole text must be a number: "80a" stops at the 'a' and is refused, though `out` then
// already holds 80, so callers must not use it after false. Empty text is refused, and so is a
// number too large for an int.
bool ToInt(const std::string& text, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Ends a command whose helper returns an error text. `ok` is built by the caller before the error
// is looked at, so it must make sense to build even after a failure.
int Report(const std::string& error, std::ostream& out, std::ostream& err, const std::string& ok) {
  if (!error.empty()) {
    err << "error: " << error << "\n";
    return 1;
  }
  out << ok << "\n";
  return 0;
}

// Returns the status for wrong arguments, so that callers can write "return Usage(err)".
int Usage(std::ostream& err) {
  err << kUsage;
  return 2;
}

// An absent option keeps `value`; a present one must be a positive number.
bool OptionalInt(const CommandLine& p, const char* name, int& value) {
  if (p.Value(name).empty()) return true;
  // Zero is refused along with negative numbers, so "--threads 0" is a usage error and not a way
  // to ask for the default.
  return ToInt(p.Value(name), value) && value > 0;
}

// Accepts four dotted decimal numbers only: "localhost" and IPv6 addresses are refused, since no
// name is looked up.
bool IsIPv4(const std::string& host) {
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

// The options of serve (and check, which takes the same); false on a wrong one.
bool ServeOptionsOf(const CommandLine& p, ServerOptions& options) {
  // Request workers: connections are held by the polling threads, so these only need to cover
  // the requests being worked on at one moment.
  options.threads = kServeThreads;
  options.db_path = p.Value("--db");
  // The host and the base path keep the defaults of ServerOptions when absent; assigning the empty
  // value would erase them.
  if (!p.Value("--host").empty()) options.host = p.Value("--host");
  if (!p.Value("--base").empty()) options.base = p.Value("--base");
  options.cert_path = p.Value("--cert");
  options.key_path = p.Value("--key");
  options.trusted_proxies = p.All("--trusted-proxy");
  // The port is the one number that must be given, as empty text fails ToInt; 0 and 65535 pass,
  // 65536 does not. The last test compares two emptiness answers: certificate and key are accepted
  // together or both absent, and one without the other is a wrong argument.
  return ToInt(p.Value("--port"), options.port) && options.port >= 0 && options.port <= 65535 &&
         OptionalInt(p, "--threads", options.threads) &&
         OptionalInt(p, "--per-address", options.http.per_address) &&
         OptionalInt(p, "--max-connections", options.http.total) &&
         options.cert_path.empty() == options.key_path.empty();
}

// Names the first trusted proxy that is no address.
bool ProxiesValid(const ServerOptions& options, std::ostream& err) {
  // Stops at the first bad address, having printed it; the callers then add the usage.
  for (const std::string& proxy : options.trusted_proxies) {
    if (CanonicalAddress(proxy).empty()) {
      err << "erro: --trusted-proxy " << proxy << " não é um endereço IPv4 ou IPv6\n";
      return false;
    }
  }
  return true;
}

int Serve(const CommandLine& p, std::ostream& err) {
  ServerOptions options;
  if (!ServeOptionsOf(p, options) || !ProxiesValid(options, err)) return Usage(err);
  // Tested apart from the other options so that the operator gets the reason alone, without the
  // long usage after it. The status is still 2.
  if (!IsIPv4(options.host)) {
    err << "erro: --host " << options.host
        << " não é um endereço IPv4 (0.0.0.0 escuta em todas as redes desta máquina)\n";
    return 2;
  }
  return ServeForever(options);
}

int Check(const CommandLine& p, std::ostream& out, std::ostream& err) {
  ServerOptions options;
  if (!ServeOptionsOf(p, options) || !ProxiesValid(options, err)) return Usage(err);
  bool all_ok = true;
  // Goes on after a problem, so one run lists all the results. A single failed one is enough to
  // turn the status into 1.
  for (const CheckResult& result : CheckServer(options)) {
    out << result.item << ": " << (result.ok ? "ok" : "PROBLEMA") << " — " << result.message
        << "\n";
    all_ok = all_ok && result.ok;
  }
  return all_ok ? 0 : 1;
}

int Backup(const CommandLine& p, std::ostream& out, std::ostream& err) {
  // RunCommandLine comes here on the first word alone, so surplus words are refused here.
  if (p.Value("--to").empty() || p.words.size() != 1) return Usage(err);
  if (std::string error = BackupDatabase(p.Value("--db"), p.Value("--to")); !error.empty()) {
    err << "erro: " << error << "\n";
    return 1;
  }
  out << "cópia completa e verificada em " << p.Value("--to") << "\n";
  return 0;
}

// Every user of the machine can read a command line: the password has other ways in. Says so
// when `uri` holds one.
bool HoldsPassword(const std::string& option, const std::string& uri, std::ostream& err) {
  // The message names the option and not the URI, which would print the password once more.
  if (!UriHasPassword(uri)) return false;
  err << "erro: o endereço de " << option
      << " não pode conter a senha (ela aparece na lista de processos): use PGPASSFILE ou "
         "~/.pgpass (veja docs/school-network.md)\n";
  return true;
}

// The school's whole SQLite file into PostgreSQL, with the progress on standard output.
int Migrate(const CommandLine& p, std::ostream& out, std::ostream& err) {
  const std::string& to = p.Value("--to");
  // The target has to be a PostgreSQL URI: a file path in --to is a wrong argument here, while
  // backup takes one.
  if (p.words.size() != 1 || p.Value("--from").empty() || !IsPostgresTarget(to)) return Usage(err);
  // Needed here because RunCommandLine branches to migrate before its own password test, which
  // looks at --db only.
  if (HoldsPassword("--to", to, err)) return 2;
  std::string error = MigrateDatabase(p.Value("--from"), to, [&](const std::string& line) {
    // Flushed line by line, so the progress also shows at once when the output goes to a pipe or a
    // file, where it would otherwise wait in the buffer.
    out << line << "\n" << std::flush;
  });
  if (!error.empty()) {
    err << "erro: " << error << "\n";
    return 1;
  }
  out << "migração concluída em " << UriForLog(to) << "\n";
  return 0;
}

int Seed(Database& db, std::ostream& out, std::ostream& err) {
  std::vector<DemoSignIn> sign_ins;
  std::string error = SeedDemo(db, DefaultDemoPath(), &sign_ins);
  // The sign-ins are listed only after the whole load succeeded. The empty last argument is never
  // printed, as Report uses it only when there is no error.
  if (!error.empty()) return Report(error, out, err, "");
  out << "Demo content loaded. Sign-ins (e-mail or user name / password):\n";
  for (const DemoSignIn& s : sign_ins)
    out << "  " << s.role << ": " << s.login << " / " << s.password << "\n";
  return 0;
}

// Reads the whole file into memory before ImportQuestions sees any of it, so an unreadable path
// ends with status 1 and leaves the database as it was.
int ImportFile(Database& db, const std::string& path, std::ostream& out, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Report("cannot read " + path, out, err, "");
  std::stringstream text;
  text << in.rdbuf();
  int count = 0;
  // The folder of the question file goes along with its text: "dados/banco.json" gives "dados",
  // while a bare "banco.json" has no parent and gives ".".
  std::string dir = std::filesystem::path(path).parent_path().string();
  std::string error = ImportQuestions(db, text.str(), dir.empty() ? "." : dir, &count);
  return Report(error, out, err, "imported " + std::to_string(count) + " questions");
}

int Lesson(Database& db, const CommandLine& p, std::ostream& out, std::ostream& err) {
  int user = 0;
  // Without --user the number stays 0. Text that is no number is a usage error and records
  // nothing.
  if (!p.Value("--user").empty() && !ToInt(p.Value("--user"), user)) return Usage(err);
  // The caller has made sure that there are exactly two words, so words[1] exists. The event name
  // is not tested here; a refusal comes back as the error text.
  std::string error = AddLessonEvent(db, p.Value("--class"), p.words[1], user, p.Value("--value"));
  return Report(error, out, err, "lesson event " + p.words[1] + " recorded");
}

int RunOnDatabase(Database& db, const CommandLine& p, std::ostream& out, std::ostream& err) {
  const auto& w = p.words;
  // Joins the first two words for the comparisons below. The word counts beside them matter as
  // well: "class add x" also gives "class add" but has three words, so it falls through to the
  // usage.
  std::string command = w[0] + (w.size() > 1 ? " " + w[1] : "");
  // The flag is required: "seed" alone loads nothing and ends at the usage.
  if (w.size() == 1 && w[0] == "seed" && p.flags.count("--demo")) return Seed(db, out, err);
  if (command == "class add" && w.size() == 2)
    return Report(AddClass(db, p.Value("--code"), p.Value("--name"), p.Has("--verification")), out,
                  err, "class " + p.Value("--code") + " added");
  if (command == "user add" && w.size() == 2) {
    // Filled by position with plain strings, so a change in the order of NewUser's fields would
    // mix up values without a compile error. Without --role the account becomes a student.
    NewUser user{p.Value("--email"),
                 p.Value("--password"),
                 p.Value("--role").empty() ? "student" : p.Value("--role"),
                 p.Value("--class"),
                 p.Value("--nickname"),
                 p.Value("--name")};
    std::int64_t id = 0;
    // A statement of its own, since the id must be set before the message is built; inside one
    // call to Report the order of the two would not be fixed.
    std::string error = AddUser(db, user, &id);
    return Report(error, out, err, "user " + std::to_string(id) + " added");
  }
  if (command == "user confirm" && w.size() == 2)
    return Report(ConfirmUser(db, p.Value("--email")), out, err,
                  "user " + p.Value("--email") + " confirmed");
  // The file is a plain word here, not an option's value, hence three words and w[2].
  if (command == "question import" && w.size() == 3) return ImportFile(db, w[2], out, err);
  if (w[0] == "lesson" && w.size() == 2) return Lesson(db, p, out, err);
  if (command == "settings set" && w.size() == 4)
    return Report(SetSetting(db, w[2], w[3]), out, err, "setting " + w[2] + " saved");
  return Usage(err);
}

// Tells a database that has a stored schema version from one that can be reached but does not. It
// opens only a reader, and a failed opening counts as having no tables.
bool HasGameTables(const std::string& uri) {
  Database db;
  return db.OpenReader(uri) && StoredSchemaVersion(db) > 0;
}

// The teacher's commands read and change a school that exists: a mistyped path must not
// become a new, empty database.
int RunTeacher(const CommandLine& p, std::ostream& out, std::ostream& err) {
  // With an error code the file test answers false on a failure, such as a folder that may not be
  // read, instead of throwing.
  std::error_code error;
  if (!IsPostgresTarget(p.Value("--db")) &&
      !std::filesystem::is_regular_file(p.Value("--db"), error)) {
    err << "erro: o banco de dados " << p.Value("--db") << " não existe\n";
    return 1;
  }
  // A PostgreSQL database has no file to look for, so its tables are asked for instead. This has
  // to come before Open, as the point is to refuse such a database untouched.
  if (IsPostgresTarget(p.Value("--db")) && !HasGameTables(p.Value("--db"))) {
    err << "erro: o banco de dados " << p.Value("--db")
        << " não tem as tabelas do jogo (comece o servidor nele uma vez)\n";
    return 1;
  }
  Database db;
  if (!db.Open(p.Value("--db"))) {
    err << "erro: não foi possível abrir o banco de dados " << p.Value("--db") << "\n";
    return 1;
  }
  return RunTeacherCommand(db, p, kUsage, out, err);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Must come before Parse, which would take "--help" for an option without its value and "-h" for
  // an unknown command. Both count only when they stand alone.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kHelp;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "zelkora-server " << ZELKORA_VERSION << "\n";
    return 0;
  }
  CommandLine parsed;
  // The test for no words protects words[0] below: a line of options only, such as "--db x.db",
  // parses well but names no command.
  if (!Parse(args, parsed) || parsed.words.empty()) return Usage(err);
  // Comes before the --db test because migrate names its databases with --from and --to.
  if (parsed.words[0] == "migrate") return Migrate(parsed, out, err);
  if (parsed.Value("--db").empty()) return Usage(err);
  // Tested once, ahead of the commands below, so none of them starts with a password in its URI.
  if (IsPostgresTarget(parsed.Value("--db")) && HoldsPassword("--db", parsed.Value("--db"), err))
    return 2;
  const std::string& first = parsed.words[0];
  // With a surplus word, serve and check are not matched here and go on down to RunOnDatabase,
  // which knows neither and prints the usage.
  if (parsed.words.size() == 1 && first == "serve") return Serve(parsed, err);
  if (parsed.words.size() == 1 && first == "check") return Check(parsed, out, err);
  if (first == "backup") return Backup(parsed, out, err);
  // Has to stay above the Open below: RunTeacher first makes sure that the database exists,
  // whereas the commands after this line may create a new SQLite file.
  if (IsTeacherCommand(parsed)) return RunTeacher(parsed, out, err);
  Database db;
  if (!db.Open(parsed.Value("--db"))) {
    err << "error: cannot open the database " << parsed.Value("--db") << "\n";
    return 1;
  }
  return RunOnDatabase(db, parsed, out, err);
}

}  // namespace Server
