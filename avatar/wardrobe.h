#pragma once
// The page "Vestiario": one selector per avatar part (step through the part's catalogue pieces,
// recolour with the sliders) and the save of the avatar with the nickname. A guest without a
// nickname gets one proposed by the server.

#include <array>
#include <string>
#include <vector>

#include "avatar/avatar.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

class scr_scene_wardobe_piece;

class scr_scene_wardobe : public Engine::Behaviour<scr_scene_wardobe> {
 public:
  static inline Engine::Ref<scr_scene_wardobe> instance;

  std::array<Engine::Ref<scr_scene_wardobe_piece>, AvatarSet::Length> pieces;
  int colorPieceIndex = 0;
  Engine::Ref<Engine::InputField> nickInput;
  Engine::Ref<Engine::Slider> sliderH, sliderS, sliderV;
  Engine::Ref<Engine::GameObject> backButton;
  Engine::Ref<Engine::Button> saveButton;

  std::string_view TypeName() const override { return "scr_scene_wardobe"; }
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  void SetColorPiece(const std::string& part);
  void SetColorHue(float f);
  void SetColorSat(float f);
  void SetColorVal(float f);
  void SubmitAvatar();

  static std::string WithoutBackslashes(std::string text);
  // Whether the save button works: a first nickname or avatar, or the signed-in player's level
  // opens avatar changes.
  static bool CanSave(const std::string& nickname, bool noAvatar);
  // The set the selectors show now.
  AvatarSet CurrentSet() const;
  Engine::Routine loading, saving;

 private:
  Engine::Routine LoadAvatar();
  Engine::Routine RandomNickname();
  Engine::Routine Save(AvatarSet set, std::string nick);
  void SetColor(const char* parameter, float f);
};

class scr_scene_wardobe_piece : public Engine::Behaviour<scr_scene_wardobe_piece> {
 public:
  int partId = 0;
  std::vector<AvatarPieceRef> pieces;
  int current = 0;
  Engine::Ref<Engine::Image> image;

  std::string_view TypeName() const override { return "scr_scene_wardobe_piece"; }
  void Start() override;

  void Change(int amt);
  void SetCurrent(const AvatarSet& set);
  Engine::Material& material() { return image->material; }
  AvatarPieceRef Current() const;
};

void RegisterWardrobeComponents();

}  // namespace Zelkora
