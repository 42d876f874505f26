#pragma once
// Fills a dropdown with the entries of a date part when it starts: days, months or the last
// hundred years, each after a first "(dia)", "(mês)" or "(ano)" entry that means "not chosen".

#include <string>
#include <vector>

#include "engine/core/object.h"

class DropdownMenuContentPreset : public Engine::Behaviour<DropdownMenuContentPreset> {
 public:
  enum class ContentType { day = 0, month = 1, year = 2 };
  int contenType = 0;

  std::string_view TypeName() const override { return "DropdownMenuContentPreset"; }
  void Start() override;
  // The entries for a part; the years count down from `currentYear`.
  static std::vector<std::string> Entries(ContentType type, int currentYear);
};

namespace Zelkora {
void RegisterDatePresets();
}
