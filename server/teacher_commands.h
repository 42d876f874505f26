#pragma once
// The teacher's commands: class list, user list / import / password, report class /
// questions. They print Portuguese tables, or comma-separated values with --csv for a
// spreadsheet; the data come from reports.h and student_import.h.

#include <ostream>
#include <string>

#include "server/cli.h"

namespace Server {

class Database;

// True when the words name one of these commands.
bool IsTeacherCommand(const CommandLine& line);
// The exit code (see cli.h); wrong arguments print `usage`.
// "report class": the class's results per student and subject, as a table or CSV.
int ReportClassCommand(Database& db, const std::string& code, bool csv, std::ostream& out,
                       std::ostream& err);
int RunTeacherCommand(Database& db, const CommandLine& line, const char* usage, std::ostream& out,
                      std::ostream& err);

}  // namespace Server
