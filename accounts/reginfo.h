#pragma once
// scr_scene_reginfo, the page "Cadastro" of "Perfil": a guest completes an account (full name,
// user name, e-mail, password twice, birth date, a guardian's e-mail under 14, a phone number)
// and, when in no class, may join one by its code. A verified account sees its stored data.

#include <chrono>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace Zelkora {

class scr_scene_reginfo : public Engine::Behaviour<scr_scene_reginfo> {
 public:
  static constexpr int kAdultAge = 14;

  Engine::Ref<Engine::GameObject> form;

  // What the player typed, as the submit reads it.
  struct Fields {
    std::string name, username, email, password, password2, guardian, number;
    int year = 0, month = 0, day = 0;
  };

  std::string_view TypeName() const override { return "scr_scene_reginfo"; }
  void Awake() override;
  void OnEnable() override;

  void Submit();
  // Both password groups stay shown whatever the user name holds: the submit requires them.
  void TogglePasswordFields(const std::string& text);

  // The birth date of the three pickers; none when any is 0 or they name no existing day.
  static std::optional<std::chrono::year_month_day> BirthDate(int year, int month, int day);
  // Younger than 14 on `today`; a player without a birth date counts as younger.
  static bool Underaged(const std::optional<std::chrono::year_month_day>& birth,
                        std::chrono::year_month_day today);
  // The popup for what is missing or wrong, in the form's order; empty when all is well.
  static std::string Problems(const Fields& fields, bool hasBirthDate, bool underaged);
  Fields Read() const;
  Engine::Routine checking, submitting;

 private:
  Engine::Routine CheckClasses();
  Engine::Routine Submitting();
  void Fill();
  Engine::GameObject* Part(const char* path) const;
  static void AdoptToken(const std::string& token);
};

void RegisterRegInfoComponents();

}  // namespace Zelkora
