#pragma once
// Things on the hunting ground that say something when the player uses them (a sign, a chest):
// the object's interactable component acts, and the note shows its message in a popup.

#include <string>

#include "engine/core/object.h"

namespace Zelkora {

class HuntNote : public Engine::Behaviour<HuntNote> {
 public:
  std::string message;
  // A chest shows this sprite once it has been opened ("" keeps the picture).
  std::string openedSprite;
  std::string_view TypeName() const override { return "HuntNote"; }
  // Shows the message (not while another note is read).
  void Show();
  // A note's popup is up (the map waits for it).
  static bool Reading() { return open_.get() != nullptr; }
  bool opened() const { return opened_; }
  void Awake() override;

 private:
  bool opened_ = false;
  static inline Engine::Ref<Engine::GameObject> open_;  // the popup of the note being read
};

void RegisterHuntNoteComponents();

}  // namespace Zelkora
