/*
 * Maps a relative request path to a reply carrying one file of the page's folder. ProfessorFile
 * checks the path as text, resolves it on disk, compares the result with the folder, and then
 * demands a known extension and a bounded size before reading. Each refusal ends in the same
 * NotFound reply, so the client does not learn which check failed. Nothing is cached between
 * calls.
 */
#include "server/professor_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Server {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLargestFile = 4 * 1024 * 1024;

// Doubles as the list of what may be served: nullptr makes ProfessorFile answer 404. The match is
// case-sensitive, so "a.PNG" is refused.
const char* TypeOf(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  return nullptr;
}

// Plain names of letters, digits, '.', '-' and '_' joined by '/': nothing a path trick needs.
bool SafeRelative(const std::string& relative) {
  // front() needs a non-empty text; ProfessorFile has already replaced "" with index.html.
  if (relative.size() > 200 || relative.front() == '/') return false;
  size_t start = 0;
  // The <= gives a trailing slash one more round: "css/" leaves start at 4, equal to the size, and
  // the empty last part is refused.
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
        return false;
    start = end + 1;
  }
  return true;
}

Reply NotFound() {
  Reply reply(404, "Página não encontrada.\n", "text/plain; charset=utf-8");
  AddPageHeaders(reply, false);
  return reply;
}

}  // namespace

std::string DefaultProfessorDir() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  // Two steps up from the program: PREFIX/bin/program gives PREFIX.
  const fs::path installed = program.parent_path().parent_path() / "share/zelkora-server/professor";
  if (!ec && fs::is_directory(installed, ec)) return installed.string();
#ifdef ZELKORA_SERVER_PROFESSOR
  return ZELKORA_SERVER_PROFESSOR;
#else
  return "server/professor/web";
#endif
}

Reply ProfessorFile(const std::string& root, const std::string& relative) {
  const std::string name = relative.empty() ? "index.html" : relative;
  if (!SafeRelative(name)) return NotFound();
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return NotFound();
  // Resolving every link and then demanding the result still under the folder keeps a link
  // that points elsewhere from serving that file.
  const fs::path file = fs::canonical(base / name, ec);
  if (ec || !fs::is_regular_file(file, ec)) return NotFound();
  // Compares whole path components, not characters, so a sibling folder "web2" does not pass as
  // lying inside "web".
  auto [end, rest] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (end != base.end()) return NotFound();
  const char* type = TypeOf(file);
  if (!type || fs::file_size(file, ec) > kLargestFile || ec) return NotFound();
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return NotFound();
  Reply reply(200, std::move(bytes), type);
  AddPageHeaders(reply, false);
  return reply;
}

// Appends without replacing, so call it once per reply. The policy has no 'unsafe-inline', so the
// page's scripts and styles must stay in files of their own.
void AddPageHeaders(Reply& reply, bool api) {
  reply.headers.emplace_back("Content-Security-Policy",
                             "default-src 'self'; script-src 'self'; style-src 'self'; "
                             "img-src 'self' data:; frame-ancestors 'none'; form-action 'self'; "
                             "base-uri 'none'");
  reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
  reply.headers.emplace_back("Referrer-Policy", "no-referrer");
  if (api) reply.headers.emplace_back("Cache-Control", "no-store");
}

}  // namespace Server
