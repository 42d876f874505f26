/*
 * Lets an object on the map show a message when it is used; the popup is kept in a Ref shared by
 * all notes, so one is read at a time.
 */
#include "hunt/hunt_notes.h"

#include "corvix/interactable.h"
#include "corvix/prompts.h"
#include "engine/core/registry.h"
#include "engine/ui/widgets.h"
#include "shell/sfx.h"

namespace Zelkora {

void HuntNote::Awake() {
  if (auto* interactable = GetComponent<Corvix::Interactable>())
    interactable->action += [this](Engine::GameObject*) { Show(); };
}

void HuntNote::Show() {
  if (Reading()) return;
  if (!openedSprite.empty())
    if (auto* sprite = GetComponent<Engine::SpriteRenderer>()) sprite->sprite = openedSprite;
  // Only the first opening of a note with an opened sprite plays `achieve`, so opened_ must be set
  // after this line.
  EnumCast::Play(opened_ || openedSprite.empty() ? SFX::page : SFX::achieve);
  opened_ = true;
  open_ = Corvix::UserInput::Popup(message, 0).prompt();
}

void RegisterHuntNoteComponents() {
  Engine::Registry::Type<HuntNote>("HuntNote")
      .Field("message", &HuntNote::message)
      .Field("openedSprite", &HuntNote::openedSprite);
}

}  // namespace Zelkora
