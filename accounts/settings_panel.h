#pragma once
// The settings panel every page of the profile scene and the map carry: music and sound switches
// with their volumes, the skin choice, the beta switch, the error log panel switch (itself a beta
// feature) and the sign-out with a question. It stands
// on the accounts floor because the sign-out forgets the device's last account.

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

class scr_btn_config : public Engine::Behaviour<scr_btn_config> {
 public:
  static inline Engine::Ref<scr_btn_config> instance;
  static constexpr const char* kLogoutQuestion = "Tem certeza que deseja sair de sua conta?";

  // Controls that open, close and act; the volume parts are found by their fixed paths.
  Engine::Ref<Engine::Button> openButton, closeButton, musicButton, soundButton, logoutButton;
  Engine::Ref<Engine::Toggle> betaToggle, logToggle;
  // The skin choice: toggle i loads skin skinNames[i].
  std::vector<Engine::Ref<Engine::Toggle>> skinToggles;
  std::vector<std::string> skinNames;

  std::string_view TypeName() const override { return "scr_btn_config"; }
  void Start() override;
  void OnDestroy() override;

  void Open(bool open);
  void ToggleBGM();
  void ToggleSFX();
  void VolumeBGM(float v);
  void VolumeSFX(float v);
  void BubbleSound();
  void SetSkin(const std::string& skin);
  void SetBetaFeature(bool on);
  void ToggleLogPanel(bool show);
  void TryLogout();

  // The sign-out itself, after the player said yes.
  static void Logout();

 private:
  void ShowBGM(float volume);
  void ShowSFX(float volume);
  void ShowSkin(const std::string& skin);
  static bool LogPanelShown();
  Engine::Routine AskLogout();

  Engine::Ref<Engine::GameObject> panel_, musicBan_, soundBan_;
  Engine::Ref<Engine::Slider> musicSlider_, soundSlider_;
  Engine::Event<void(float)>::Id bgmListener_ = 0, sfxListener_ = 0;
  Engine::Event<void(const std::string&)>::Id skinListener_ = 0;
};

void RegisterSettingsPanel();

}  // namespace Zelkora
