#pragma once
// scr_scene_quiz_text_style: the quiz page's control that cycles the texts through four styles
// of growing size.

#include <array>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

class scr_scene_quiz_text_style : public Engine::Behaviour<scr_scene_quiz_text_style> {
 public:
  struct FontStyle {
    int textSize = 20;
    int titleSize = 30;
    Engine::Color color{1, 1, 1, 1};
    Engine::Color shadow{0, 0, 0, 1};
  };
  static const std::array<FontStyle, 4> styles;

  std::vector<Engine::Ref<Engine::Text>> titles;
  std::vector<Engine::Ref<Engine::Text>> texts;
  int current = 0;

  std::string_view TypeName() const override { return "scr_scene_quiz_text_style"; }
  void Awake() override;
  void Start() override { Apply(); }
  void Change();
  void Apply();
};

void RegisterTextStyle();

}  // namespace Zelkora
