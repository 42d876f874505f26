#pragma once
// The version label: the application's version, with "!" and in red when the server has a
// newer one; its button then opens the store page.

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

class scr_scene_version_text : public Engine::Behaviour<scr_scene_version_text> {
 public:
  Engine::Ref<Engine::Text> label;     // the object's own text when not set
  Engine::Ref<Engine::Button> button;  // the object's own button when not set
  static constexpr Engine::Color kOutdatedColor{1, 0.42f, 0.42f, 1};

  std::string_view TypeName() const override { return "scr_scene_version_text"; }
  void Start() override;
  void UpdateBtn();
};

}  // namespace Zelkora
