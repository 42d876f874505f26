/*
 * Fills a dropdown with days, months or years, with the placeholder at index 0. Start reads the
 * current year, gets the list from Entries and replaces the dropdown's options with it.
 */
#include "shell/date_presets.h"

#include <chrono>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/controls.h"

std::vector<std::string> DropdownMenuContentPreset::Entries(ContentType type, int currentYear) {
  switch (type) {
    case ContentType::day: {
      // The placeholder takes index 0, so the index of a day equals its number; the months line up
      // in the same way.
      std::vector<std::string> days{"(dia)"};
      for (int d = 1; d <= 31; ++d) days.push_back(std::to_string(d));
      return days;
    }
    case ContentType::month:
      return {"(mês)", "Janeiro", "Fevereiro", "Março",   "Abril",    "Maio",    "Junho",
              "Julho", "Agosto",  "Setembro",  "Outubro", "Novembro", "Dezembro"};
    case ContentType::year: {
      std::vector<std::string> years{"(ano)"};
      // For 2024 this gives 2024 down to 1925, a hundred years, so the year at index i is
      // currentYear - i + 1.
      for (int y = currentYear; y > currentYear - 100; --y) years.push_back(std::to_string(y));
      return years;
    }
  }
  // Reached when contenType, a plain integer field, is outside 0 to 2; the dropdown then gets no
  // entries.
  return {};
}

void DropdownMenuContentPreset::Start() {
  auto* dropdown = GetComponent<Engine::Dropdown>();
  if (!dropdown) return;
  auto today =
      std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(Engine::Time::Now())};
  dropdown->ClearOptions();
  dropdown->AddOptions(Entries(ContentType(contenType), int(today.year())));
  dropdown->SetValueWithoutNotify(0);
  dropdown->RefreshShownValue();
}

namespace Zelkora {

void RegisterDatePresets() {
  Engine::Registry::Type<DropdownMenuContentPreset>("DropdownMenuContentPreset")
      .Field("contenType", &DropdownMenuContentPreset::contenType);
}

}  // namespace Zelkora
