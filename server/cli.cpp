#include "server/cli.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "server/content.h"
#include "server/database.h"
#include "server/mail.h"
#include "server/server.h"

namespace Server {
namespace {

constexpr int kServeThreads = 32;

const char* const kUsage =
    "usage:\n"
    "  zelkora-server serve --port N --db FILE [--cert C --key K] [--host 127.0.0.1]"
    " [--base /api/v03/] [--threads N] [--per-address N] [--max-connections N]\n"
    "  zelkora-server seed --demo --db FILE\n"
    "  zelkora-server class add --code CODE --name NAME [--verification] --db FILE\n"
    "  zelkora-server user add --email E --password P [--role student|teacher|admin]"
    " [--class CODE] [--nickname N] [--name FULL] --db FILE\n"
    "  zelkora-server user confirm --email E --db FILE\n"
    "  zelkora-server question import FILE --db FILE\n"
    "  zelkora-server lesson start|check|request|bonus|finish --class CODE [--user ID]"
    " [--value TEXT] --db FILE\n"
    "  zelkora-server settings set NAME VALUE --db FILE\n"
    "    NAME: motd, version_current, version_required, privacy_policy, quiz_layout,\n"
    "          feature.NAME (VALUE on|off[:message]), link.NAME (VALUE an address),\n"
    "          smtp.url (smtp://host:port), smtp.from, smtp.user, smtp.password\n";

struct Parsed {
  std::vector<std::string> words;             // positional words
  std::map<std::string, std::string> values;  // --name value
  std::set<std::string> flags;                // --name
};

const std::set<std::string> kFlags = {"--demo", "--verification"};

bool Parse(const std::vector<std::string>& args, Parsed& parsed) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      parsed.words.push_back(arg);
    } else if (kFlags.count(arg)) {
      parsed.flags.insert(arg);
    } else if (i + 1 < args.size()) {
      parsed.values[arg] = args[++i];
    } else {
      return false;
    }
  }
  return true;
}

bool ToInt(const std::string& text, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string Value(const Parsed& p, const std::string& name) {
  auto found = p.values.find(name);
  return found == p.values.end() ? "" : found->second;
}

int Report(const std::string& error, std::ostream& out, std::ostream& err, const std::string& ok) {
  if (!error.empty()) {
    err << "error: " << error << "\n";
    return 1;
  }
  out << ok << "\n";
  return 0;
}

// An absent option keeps `value`; a present one must be a positive number.
bool OptionalInt(const Parsed& p, const char* name, int& value) {
  if (Value(p, name).empty()) return true;
  return ToInt(Value(p, name), value) && value > 0;
}

int Serve(const Parsed& p, std::ostream& err) {
  ServerOptions options;
  // Request workers: connections are held by the polling threads, so these only need to cover
  // the requests being worked on at one moment.
  options.threads = kServeThreads;
  options.db_path = Value(p, "--db");
  if (!Value(p, "--host").empty()) options.host = Value(p, "--host");
  if (!Value(p, "--base").empty()) options.base = Value(p, "--base");
  options.cert_path = Value(p, "--cert");
  options.key_path = Value(p, "--key");
  if (!ToInt(Value(p, "--port"), options.port) || options.port < 0 || options.port > 65535 ||
      !OptionalInt(p, "--threads", options.threads) ||
      !OptionalInt(p, "--per-address", options.http.per_address) ||
      !OptionalInt(p, "--max-connections", options.http.total) ||
      options.cert_path.empty() != options.key_path.empty()) {
    err << kUsage;
    return 2;
  }
  return ServeForever(options);
}

int Seed(Database& db, std::ostream& out, std::ostream& err) {
  std::vector<DemoSignIn> sign_ins;
  std::string error = SeedDemo(db, DefaultDemoPath(), &sign_ins);
  if (!error.empty()) return Report(error, out, err, "");
  out << "Demo content loaded. Sign-ins (e-mail or user name / password):\n";
  for (const DemoSignIn& s : sign_ins)
    out << "  " << s.role << ": " << s.login << " / " << s.password << "\n";
  return 0;
}

int ImportFile(Database& db, const std::string& path, std::ostream& out, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Report("cannot read " + path, out, err, "");
  std::stringstream text;
  text << in.rdbuf();
  int count = 0;
  std::string dir = std::filesystem::path(path).parent_path().string();
  std::string error = ImportQuestions(db, text.str(), dir.empty() ? "." : dir, &count);
  return Report(error, out, err, "imported " + std::to_string(count) + " questions");
}

int Lesson(Database& db, const Parsed& p, std::ostream& out, std::ostream& err) {
  int user = 0;
  if (!Value(p, "--user").empty() && !ToInt(Value(p, "--user"), user)) {
    err << kUsage;
    return 2;
  }
  std::string error =
      AddLessonEvent(db, Value(p, "--class"), p.words[1], user, Value(p, "--value"));
  return Report(error, out, err, "lesson event " + p.words[1] + " recorded");
}

int RunOnDatabase(Database& db, const Parsed& p, std::ostream& out, std::ostream& err) {
  const auto& w = p.words;
  std::string command = w[0] + (w.size() > 1 ? " " + w[1] : "");
  if (w.size() == 1 && w[0] == "seed" && p.flags.count("--demo")) return Seed(db, out, err);
  if (command == "class add" && w.size() == 2)
    return Report(
        AddClass(db, Value(p, "--code"), Value(p, "--name"), p.flags.count("--verification") > 0),
        out, err, "class " + Value(p, "--code") + " added");
  if (command == "user add" && w.size() == 2) {
    NewUser user{Value(p, "--email"),
                 Value(p, "--password"),
                 Value(p, "--role").empty() ? "student" : Value(p, "--role"),
                 Value(p, "--class"),
                 Value(p, "--nickname"),
                 Value(p, "--name")};
    std::int64_t id = 0;
    std::string error = AddUser(db, user, &id);
    return Report(error, out, err, "user " + std::to_string(id) + " added");
  }
  if (command == "user confirm" && w.size() == 2)
    return Report(ConfirmUser(db, Value(p, "--email")), out, err,
                  "user " + Value(p, "--email") + " confirmed");
  if (command == "question import" && w.size() == 3) return ImportFile(db, w[2], out, err);
  if (w[0] == "lesson" && w.size() == 2) return Lesson(db, p, out, err);
  if (command == "settings set" && w.size() == 4)
    return Report(SetSetting(db, w[2], w[3]), out, err, "setting " + w[2] + " saved");
  err << kUsage;
  return 2;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Parsed parsed;
  if (!Parse(args, parsed) || parsed.words.empty() || Value(parsed, "--db").empty()) {
    err << kUsage;
    return 2;
  }
  if (parsed.words.size() == 1 && parsed.words[0] == "serve") return Serve(parsed, err);
  Database db;
  if (!db.Open(Value(parsed, "--db"))) {
    err << "error: cannot open the database " << Value(parsed, "--db") << "\n";
    return 1;
  }
  return RunOnDatabase(db, parsed, out, err);
}

}  // namespace Server
