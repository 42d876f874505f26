#pragma once
// Comma-separated values as spreadsheets write them: quoted fields with doubled quotes, line
// breaks inside quotes, CRLF or LF lines. A Brazilian spreadsheet saves with ';' (the comma is
// its decimal mark), so the reader takes whichever of the two the first line uses.

#include <string>
#include <string_view>
#include <vector>

namespace Server {

using CsvRow = std::vector<std::string>;

struct CsvTable {
  std::vector<CsvRow> rows;
  std::vector<int> lines;  // the line each row starts on, for messages
  std::string error;       // empty when the whole text was read
};

// Blank lines are skipped; a UTF-8 byte-order mark is dropped.
CsvTable ReadCsv(std::string_view text);

// One line of fields, quoted where needed, ended by CRLF.
std::string CsvLine(const CsvRow& fields);

}  // namespace Server
