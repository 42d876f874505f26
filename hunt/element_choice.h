#pragma once
// The panel "Elements" where a player picks a power element as levels unlock them, once each:
// shown (and the map held still) while the player has fewer elements than the level allows.
// Each choice under `container` is a toggle named by its element number whose first child is a
// marker, shown while that element can still be picked; an element already unlocked stays on
// the panel, marked as the player's, and cannot be picked again. The confirm control stores the
// choice (digits pick, Return confirms, as taps do).

#include <string>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

class HuntElementChoice : public Engine::Behaviour<HuntElementChoice> {
 public:
  Engine::Ref<Engine::GameObject> container;  // the choices, in a toggle group
  Engine::Ref<Engine::Text> hint;             // how many are left
  Engine::Ref<Engine::Button> confirm;        // stores the choice; usable once one is picked
  std::string_view TypeName() const override { return "HuntElementChoice"; }
  // How many elements the player's level allows (features Power1 to Power3).
  static int Allowed();
  // What the panel says with `left` powers still to pick, `picked` of them picked already.
  static std::string Hint(int left, int picked);
  // The element of the last choice of `group` that is on and may still be picked, or -1.
  static int ChosenElement(const Engine::GameObject* group);
  void Awake() override;
  // Called every frame by the hunting ground (the panel itself may be hidden).
  void Refresh();
  // Stores the element chosen in `group` (the newest first, then those already unlocked).
  void SelectElement(const Engine::GameObject* group);

 private:
  // Marks what can still be picked, clears the previous choice and the confirm control.
  void ShowChoices();
  void ShowConfirm();
  Engine::Routine Store(int element);
  bool sending_ = false;
  int picked_ = 0;  // picks since the panel opened
};

void RegisterElementChoiceComponents();

}  // namespace Zelkora
