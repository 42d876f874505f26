#pragma once
// Mail the server would send (registration confirmations): each message is written as one
// RFC 5322 file to the folder "outbox" beside the database, and, only when an SMTP server is
// set (`settings set smtp.url smtp://host:port`), also sent through it in the background; a sent
// message moves to "outbox/sent". The SMTP settings are kept apart from the public settings.

#include <string>

namespace Server {

class Database;

struct Mail {
  std::string to;
  std::string subject;
  std::string body;  // plain text, UTF-8
};

// smtp.url, smtp.from, smtp.user or smtp.password; "" when saved, else the error.
std::string SetMailSetting(Database& db, const std::string& name, const std::string& value);
// The message as an RFC 5322 text (CRLF lines, a UTF-8 subject encoded as RFC 2047).
std::string MailText(const Mail& mail, const std::string& from, long long when);
// Writes the mail to the outbox (and hands it to SMTP when set); false (logged) on failure.
bool SendMail(Database& db, const Mail& mail);
// The confirmation request of a completed registration: to the guardian for a minor.
bool SendRegistrationMail(Database& db, bool minor, const std::string& email,
                          const std::string& guardian, const std::string& full_name);
// Confirms the account of an e-mail by hand; "" when done, else the error.
std::string ConfirmUser(Database& db, const std::string& email);
// The outbox folder of a SQLite database file (the setting smtp.outbox names another one, and
// is needed on PostgreSQL).
std::string OutboxOf(const std::string& db_path);

}  // namespace Server
