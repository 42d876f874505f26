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
  // Shows the message (not while another popup is up).
  void Show();
  bool opened() const { return opened_; }
  void Awake() override;

 private:
  bool opened_ = false;
};

void RegisterHuntNoteComponents();

}  // namespace Zelkora
