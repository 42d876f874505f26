/*
 * Reads separated text into rows and writes single lines back. ReadCsv goes through the text once,
 * character by character, with two flags that tell whether it is inside quotes or just past a
 * closing quote. It stops at the first malformed field and sets `error`, leaving the rows read so
 * far in the table, so callers need to look at `error` first.
 */
#include "server/csv.h"

namespace Server {
namespace {

char Delimiter(std::string_view text) {
  size_t end = text.find('\n');
  std::string_view first = text.substr(0, end);
  size_t commas = 0, semicolons = 0;
  for (char c : first) {
    commas += c == ',';
    semicolons += c == ';';
  }
  // A tie, including a first line with neither mark, means a comma.
  return semicolons > commas ? ';' : ',';
}

bool Blank(const CsvRow& row) {
  for (const std::string& field : row)
    if (field.find_first_not_of(" \t") != std::string::npos) return false;
  return true;
}

}  // namespace

CsvTable ReadCsv(std::string_view text) {
  CsvTable table;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const char delimiter = Delimiter(text);
  CsvRow row;
  std::string field;
  // was_quoted stays set from an opening quote to the end of the field. It lets the reader refuse
  // text after the closing quote, and a second quoted part after an empty "".
  bool quoted = false, was_quoted = false;
  int line = 1, row_line = 1;
  auto end_row = [&] {
    row.push_back(std::move(field));
    field.clear();
    if (!Blank(row)) {
      table.rows.push_back(std::move(row));
      table.lines.push_back(row_line);
    }
    row.clear();
    // `line` has already moved past the break, so this is where the next row starts, even after a
    // field with line breaks in it.
    row_line = line;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') ++line;
    if (quoted) {
      if (c != '"') {
        field.push_back(c);
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && field.empty() && !was_quoted) {
      quoted = was_quoted = true;
    } else if (c == delimiter) {
      row.push_back(std::move(field));
      field.clear();
      was_quoted = false;
    } else if (c == '\n' || c == '\r') {
      // In a CRLF pair the CR is skipped and the LF ends the row. A lone CR ends it by itself and
      // must be counted here, as the count above sees only LF.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      if (c == '\r') ++line;
      end_row();
      was_quoted = false;
    } else if (was_quoted) {
      table.error = "linha " + std::to_string(line) + ": texto depois das aspas de um campo";
      return table;
    } else {
      field.push_back(c);
    }
  }
  if (quoted) {
    table.error = "linha " + std::to_string(row_line) + ": aspas abertas até o fim do arquivo";
    return table;
  }
  // Adds a last line that has no line break; after a final break both are empty and no row is
  // added.
  if (!field.empty() || !row.empty()) end_row();
  return table;
}

std::string CsvLine(const CsvRow& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line.push_back(',');
    const std::string& field = fields[i];
    // A leading = + - @ would run as a formula in a spreadsheet: quoting does not stop it,
    // a leading apostrophe does.
    bool formula = !field.empty() && std::string_view("=+-@").find(field[0]) != std::string::npos;
    // Plain fields go out as they are. a"b becomes "a""b", and =1+1 becomes "'=1+1".
    if (field.find_first_of(",;\"\r\n") == std::string::npos && !formula) {
      line += field;
      continue;
    }
    line.push_back('"');
    if (formula) line.push_back('\'');
    for (char c : field) {
      if (c == '"') line.push_back('"');
      line.push_back(c);
    }
    line.push_back('"');
  }
  return line + "\r\n";
}

}  // namespace Server
