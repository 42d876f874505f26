#pragma once
// Accounts a teacher makes in bulk: a class's students from a spreadsheet saved as CSV, and a
// new password for an account that lost its own. Both are all or nothing and return the
// passwords they made, which are shown once and stored only as hashes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Server {

class Database;

// One row of the file: name, user name, e-mail, password; all but the name may be empty.
struct StudentLine {
  int line = 0;
  std::string name;
  std::string username;
  std::string email;
  std::string password;
};

struct ImportedStudent {
  std::int64_t id = 0;
  std::string name;
  std::string username;  // the file's, or made from the name
  std::string email;
  std::string password;  // the one made for the student; empty when the file gave one
};

struct StudentImport {
  std::string error;  // empty on success; otherwise nothing was imported
  std::vector<ImportedStudent> students;
};

// Reads and checks every row; a first row "nome,..." (or "name,...") is a header.
std::string ParseStudents(std::string_view csv, std::vector<StudentLine>& out);
// Adds every student of the file to the class, or none of them.
StudentImport ImportStudents(Database& db, const std::string& class_code, std::string_view csv);

// Gives the account of that user name or e-mail a new password and ends its sessions.
std::string ResetPassword(Database& db, const std::string& login, std::string& new_password);

// Eight letters and digits a child can read aloud and type (no 0/o, 1/l/i).
std::string NewPassword();

}  // namespace Server
