/*
 * Fills the table of label texts on first use and hands out single entries. Find calls Init, which
 * puts in the built-in words and then lets the language file overwrite or extend them through
 * Read. Each LanguageMono label looks up its own key once, in Start, so a later change of the
 * table does not reach labels already started.
 */
#include "shell/language.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/storage/preferences.h"

namespace Zelkora {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kSpace = " \t\r\n\f\v";

// A text of nothing but white space gives an empty view.
std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// Assigns the whole table and so discards earlier entries; it must run before Read.
void AddBuiltIn() {
  Language::word = {
      {"login", "Login"},
      {"register", "Register"},
      {"email", "E-mail"},
      {"password", "Password"},
      {"confirm_password", "Confirm Password"},
      {"enter_mail_ph", "Enter your E-mail..."},
      {"enter_pass_ph", "Enter your Password..."},
      {"forgot_password", "Forgot your Passwprd?"},
      {"remember", "Remember"},
      {"ranking", "Ranking"},
      {"details", "Details"},
      {"level", "Level"},
      {"magic power", "Magic Power"},
      {"combo", "Combo"},
      {"experience", "Experience"},
  };
}

}  // namespace

std::string Language::FileName() {
  std::string prefix = Engine::Preferences::GetString("language prefix");
  if (prefix.empty()) prefix = "pt-br";
  return "language." + prefix + ".txt";
}

void Language::Read(std::string_view text) {
  // Left in place, the mark would become part of the first key.
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // The first "=" divides the line, so "a=b=c" stores "b=c" under "a". Only the text is trimmed,
    // the key is kept exactly as written, and a repeated key takes the last text.
    word[std::string(line.substr(0, eq))] = std::string(Trim(line.substr(eq + 1)));
  }
}

void Language::Init() {
  if (filled_) return;
  // Set before the file is tried, so a missing file is warned about once and not looked for at
  // each lookup.
  filled_ = true;
  AddBuiltIn();
  const std::string file = FileName();
  // Resolved under the assets folder, so the working directory of the start does not matter.
  if (Engine::Resources::Resolve(file).empty()) {
    Engine::LogWarning("Language: no " + file + "; the built-in words stay");
    return;
  }
  if (auto text = Engine::Resources::LoadText(file)) Read(*text);
}

// The pointer leads into the table itself and is valid until the table is cleared or assigned
// afresh.
const std::string* Language::Find(const std::string& key) {
  Init();
  auto it = word.find(key);
  return it == word.end() ? nullptr : &it->second;
}

void Language::ResetForTests() {
  word.clear();
  filled_ = false;
}

void LanguageMono::Start() {
  auto* label = GetComponent<Engine::Text>();
  const std::string* text = Language::Find(word);
  if (label && text) label->text = *text;
}

void RegisterLanguageComponents() {
  Engine::Registry::Type<LanguageMono>("LanguageMono").Field("word", &LanguageMono::word);
}

}  // namespace Zelkora
