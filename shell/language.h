#pragma once
// The word table for keyed labels of the layouts: built-in English entries, then the entries of
// the language file "language.<prefix>.txt" under the assets folder (the prefix is the
// preference "language prefix", "pt-br" when empty). The game's own messages are Portuguese in
// the code and do not pass through it.

#include <map>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

class Language {
 public:
  static inline std::map<std::string, std::string> word;

  // Fills the table once; later calls do nothing.
  static void Init();
  // The text for a key, or nothing when the table has none.
  static const std::string* Find(const std::string& key);
  // Adds the "key=text" lines of a language file to the table. A byte-order mark and CR line
  // ends are dropped; lines without "=" are skipped.
  static void Read(std::string_view text);
  static std::string FileName();
  static void ResetForTests();

 private:
  static inline bool filled_ = false;
};

// On a text label: when it starts, shows the table's text for `word` (or leaves the label).
class LanguageMono : public Engine::Behaviour<LanguageMono> {
 public:
  std::string word;
  std::string_view TypeName() const override { return "LanguageMono"; }
  void Start() override;
};

void RegisterLanguageComponents();

}  // namespace Zelkora
