/*
 * Stores every mail as an .eml file in an outbox folder and, when smtp.url is set, also starts a
 * detached thread that sends it through libcurl and then moves the file to "sent". The settings
 * live in a database table and are read on the caller's thread; the sending thread works on copies
 * and never touches the database. A true result from SendMail therefore means that the mail was
 * written to the outbox, not that it was delivered.
 */
#include "server/mail.h"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server/database.h"
#include "server/log.h"

namespace Server {
namespace {

constexpr const char* kDefaultFrom = "zelkora@localhost";
constexpr long kSmtpTimeoutSeconds = 60;

// Run before each access to the settings, so no separate setup step is needed.
bool EnsureTable(Database& db) {
  return db.Exec(
      "CREATE TABLE IF NOT EXISTS mail_settings (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
}

// A missing setting, one stored empty and a database error all come back as "", so callers see
// each of them as not set.
std::string MailSetting(Database& db, const char* name) {
  if (!EnsureTable(db)) return "";
  Statement* query = db.Prepare("SELECT value FROM mail_settings WHERE name = ?");
  return query && query->Bind(1, name).Step() ? query->Text(0) : "";
}

// The folder set by smtp.outbox, else the one beside a SQLite file; PostgreSQL has no file.
std::string OutboxFolder(Database& db) {
  if (std::string set = MailSetting(db, "smtp.outbox"); !set.empty()) return set;
  if (db.IsPostgres()) return "";
  Statement* query = db.Prepare("SELECT file FROM pragma_database_list WHERE name = 'main'");
  // A SQLite database held in memory has no file name, so it has no default outbox either.
  return query && query->Step() && !query->Text(0).empty() ? OutboxOf(query->Text(0)) : "";
}

std::string Base64(const std::string& bytes) {
  // The macro counts the terminating zero: 3 bytes need 5 characters, cut to 4 below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

bool Ascii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80 || c == '\r' || c == '\n') return false;
  return true;
}

// Header values come from player input: no line breaks may start a header of their own.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  // One place more than the digits, for the zero that sodium writes: 4 bytes need 9 characters and
  // leave 8 after pop_back.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                 raw.size());
  hex.pop_back();
  return hex;
}

struct Upload {
  std::string text;
  size_t sent = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  // sent never passes the text's size, so the subtraction cannot wrap. A 40000-byte text read
  // through a 16384-byte buffer goes out as 16384, 16384 and 7232 bytes, and then 0, which tells
  // curl that the mail is complete.
  const size_t n = std::min(size * count, upload->text.size() - upload->sent);
  std::copy_n(upload->text.data() + upload->sent, n, buffer);
  upload->sent += n;
  return n;
}

struct Smtp {
  std::string url, from, user, password;
};

// Runs on a thread of its own, so that no request waits for a mail server.
void SendBySmtp(Smtp smtp, std::string to, std::filesystem::path file, std::string text) {
  CURL* curl = curl_easy_init();
  if (!curl) return LogError("SMTP: no curl handle");
  // curl keeps only pointers to this and to the recipient list, so both must live until
  // curl_easy_perform returns.
  Upload upload{std::move(text)};
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + to + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_URL, smtp.url.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + smtp.from + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kSmtpTimeoutSeconds);
  // Keeps curl from using signals for its timeouts, which would be unsafe in a process with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Without a user no login is attempted.
  if (!smtp.user.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, smtp.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, smtp.password.c_str());
  }
  const CURLcode result = curl_easy_perform(curl);
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK)
    return LogError(
        std::string("SMTP: the mail stays in the outbox: ") + curl_easy_strerror(result),
        file.string());
  // The error_code forms do not throw; an exception leaving this detached thread would end the
  // whole process.
  std::error_code error;
  std::filesystem::create_directories(file.parent_path() / "sent", error);
  std::filesystem::rename(file, file.parent_path() / "sent" / file.filename(), error);
}

}  // namespace

// Returns an empty string on success, otherwise the error text. Only the listed names are
// accepted, so a mistyped one is reported instead of stored.
std::string SetMailSetting(Database& db, const std::string& name, const std::string& value) {
  static const char* const kNames[] = {"smtp.url", "smtp.from", "smtp.user", "smtp.password",
                                       "smtp.outbox"};
  if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames))
    return "unknown setting " + name;
  // rfind with position 0 tests for a prefix. An empty URL passes on purpose: it turns SMTP off
  // and leaves mails in the outbox only.
  if (name == "smtp.url" && !value.empty() && value.rfind("smtp://", 0) != 0 &&
      value.rfind("smtps://", 0) != 0)
    return "smtp.url must start with smtp:// or smtps://";
  if (!EnsureTable(db)) return "database error";
  Statement* upsert = db.Prepare(
      "INSERT INTO mail_settings(name, value) VALUES (?, ?) "
      "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  return upsert && upsert->Bind(1, name).Bind(2, value).Run() ? "" : "database error";
}

std::string MailText(const Mail& mail, const std::string& from, long long when) {
  const std::time_t t = static_cast<std::time_t>(when);
  std::tm local{};
  localtime_r(&t, &local);
  // Mail dates need English names, while strftime would take them from the process's locale.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char zone[8];
  std::strftime(zone, sizeof zone, "%z", &local);
  char date[64];
  std::snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:%02d %s", kDays[local.tm_wday],
                local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec, zone);
  // Line breaks are removed before the ASCII test. Plain ASCII then goes out as it is, and
  // anything else as a Base64 encoded word: "Olá" becomes "=?UTF-8?B?T2zDoQ==?=".
  const std::string subject = OneLine(mail.subject);
  std::string text = "Date: " + std::string(date) + "\r\n";
  text += "From: " + OneLine(from) + "\r\n";
  text += "To: " + OneLine(mail.to) + "\r\n";
  text += "Subject: " + (Ascii(subject) ? subject : "=?UTF-8?B?" + Base64(subject) + "?=") + "\r\n";
  // The part after "@" is the sender's domain. If from has no "@", npos + 1 wraps to 0 and the
  // whole string is used.
  text += "Message-ID: <" + RandomHex(12) + "@" + from.substr(from.find('@') + 1) + ">\r\n";
  text += "MIME-Version: 1.0\r\n";
  text += "Content-Type: text/plain; charset=UTF-8\r\n";
  text += "Content-Transfer-Encoding: 8bit\r\n\r\n";
  // Body lines end in CRLF; a line that is a lone "." would end the SMTP data early.
  std::string line;
  // Runs one step past the end, so a last line without a line feed is written too: "a\nb" gives
  // two CRLF lines. Any "\r" in the body is dropped, so text that already has CRLF does not get it
  // doubled.
  for (size_t i = 0; i <= mail.body.size(); ++i) {
    if (i < mail.body.size() && mail.body[i] != '\n') {
      if (mail.body[i] != '\r') line += mail.body[i];
      continue;
    }
    text += (line.rfind('.', 0) == 0 ? "." : "") + line + "\r\n";
    line.clear();
  }
  return text;
}

std::string OutboxOf(const std::string& db_path) {
  // "data/game.db" gives "data/outbox"; a bare "game.db" gives "outbox" in the working directory.
  return (std::filesystem::path(db_path).parent_path() / "outbox").string();
}

bool SendMail(Database& db, const Mail& mail) {
  const std::string outbox_folder = OutboxFolder(db);
  if (outbox_folder.empty()) {
    LogError("Mail: no outbox (set smtp.outbox, needed on PostgreSQL)", mail.to);
    return false;
  }
  Smtp smtp{MailSetting(db, "smtp.url"), MailSetting(db, "smtp.from"), MailSetting(db, "smtp.user"),
            MailSetting(db, "smtp.password")};
  if (smtp.from.empty()) smtp.from = kDefaultFrom;
  const long long now = std::time(nullptr);
  const std::string text = MailText(mail, smtp.from, now);
  const std::filesystem::path outbox = outbox_folder;
  char stamp[32];
  std::tm local{};
  const std::time_t t = now;
  localtime_r(&t, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // The random part keeps two mails of the same second from sharing a file name.
  const std::filesystem::path file = outbox / (std::string(stamp) + "-" + RandomHex(4) + ".eml");
  std::error_code error;
  std::filesystem::create_directories(outbox, error);
  // Written under a temporary name and renamed when complete, so a reader of the folder never
  // finds a half-written .eml file.
  const std::filesystem::path temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary);
    out << text;
    // Flushing here brings out write errors before the rename; a file that could not be opened,
    // for instance because the folder is missing, fails here as well.
    if (!out.flush()) {
      LogError("Mail: cannot write the outbox", temp.string());
      return false;
    }
  }
  std::filesystem::rename(temp, file, error);
  if (error) {
    LogError("Mail: cannot write the outbox", file.string());
    return false;
  }
  // The thread gets its own copies, since it outlives this call. The file must already have its
  // final name, because the thread moves it after sending.
  if (!smtp.url.empty()) std::thread(SendBySmtp, smtp, mail.to, file, text).detach();
  return true;
}

bool SendRegistrationMail(Database& db, bool minor, const std::string& email,
                          const std::string& guardian, const std::string& full_name) {
  Mail mail;
  // For a minor the guardian is the one who must answer, and the pupil's own address appears only
  // in the body.
  mail.to = minor ? guardian : email;
  mail.subject =
      minor ? "Zelkora: confirme o cadastro de " + full_name : "Zelkora: confirme o seu cadastro";
  mail.body =
      minor ? "Olá!\n\n" + full_name + " completou o cadastro no Zelkora com o e-mail " + email +
                  " e indicou este endereço como o do responsável.\n"
                  "Responda a este e-mail para aprovar o cadastro; a escola o confirmará.\n"
            : "Olá, " + full_name +
                  "!\n\nRecebemos o seu cadastro no Zelkora com este e-mail.\n"
                  "Responda a este e-mail para confirmá-lo; a escola concluirá o cadastro.\n";
  return SendMail(db, mail);
}

std::string ConfirmUser(Database& db, const std::string& email) {
  if (email.empty()) return "user confirm needs --email E";
  Statement* update = db.Prepare("UPDATE users SET verified = 1 WHERE email = ? COLLATE NOCASE");
  if (!update || !update->Bind(1, email).Run()) return "database error";
  // Zero changed rows means that no address matched. A user who is already verified still matches,
  // so confirming twice succeeds.
  return db.Changes() == 0 ? "no user has the e-mail " + email : "";
}

}  // namespace Server
