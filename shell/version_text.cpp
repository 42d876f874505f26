#include "shell/version_text.h"

#include "engine/core/application.h"
#include "shell/general.h"

namespace Zelkora {

void scr_scene_version_text::Start() {
  if (!label) label = gameObject()->GetComponent<Engine::Text>();
  if (!button) button = gameObject()->GetComponent<Engine::Button>();
  const bool outdated = General::version_outdated;
  if (label) {
    label->text = Engine::Application::version + (outdated ? "!" : "");
    // A light red: pure red on the dark screens falls short of a readable contrast.
    label->color = outdated ? kOutdatedColor : Engine::Color{1, 1, 1, 1};
  }
  if (button) {
    button->interactable = outdated;
    button->onClick += [this] { UpdateBtn(); };
  }
}

void scr_scene_version_text::UpdateBtn() {
  if (General::version_outdated) General::OpenLink(General::storePage);
}

}  // namespace Zelkora
