/*
 * Connects the settings panel's controls with the modules that own the settings: audio volumes,
 * skin, beta feature, log panel and sign-out. The panel keeps no volume or skin of its own. A
 * control passes its new value to the owning module, and the change events of audio and skin lead
 * back to the Show methods, which update the controls without notifying. Start subscribes to those
 * events and OnDestroy has to undo it.
 */
#include "accounts/settings_panel.h"

#include "accounts/user_data.h"
#include "corvix/audio.h"
#include "corvix/prefs.h"
#include "corvix/prompts.h"
#include "engine/core/registry.h"
#include "shell/analytics.h"
#include "shell/beta_feature.h"
#include "shell/custom_ui_skin.h"
#include "shell/general.h"
#include "shell/sfx.h"
#include "shell/sign_out.h"

namespace Zelkora {

namespace {

// Takes a Ref so that the result of a Find can be passed directly; a missing object is skipped.
void Show(const Engine::Ref<Engine::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

void OnClick(const Engine::Ref<Engine::Button>& button, std::function<void()> action) {
  if (button) button->onClick += std::move(action);
}

// Any volume other than 0 becomes 0, and 0 becomes full volume. The earlier level is not
// remembered: 0.4 goes to 0 and then to 1.
float Switched(float volume) {
  return volume == 0 ? 1.0f : 0.0f;
}

}  // namespace

void scr_btn_config::Start() {
  instance = this;
  Engine::GameObject* root = gameObject();
  panel_ = root->Find("panel");
  musicBan_ = root->Find("panel/music/ban");
  soundBan_ = root->Find("panel/sound/ban");
  if (Engine::GameObject* s = root->Find("panel/music/bkg/Slider"))
    musicSlider_ = s->GetComponent<Engine::Slider>();
  if (Engine::GameObject* s = root->Find("panel/sound/bkg/Slider"))
    soundSlider_ = s->GetComponent<Engine::Slider>();
  Show(root->Find("panel/fullscreen"), false);

  // The two operators group from the right, so the member receives what += returns, the handle
  // OnDestroy needs to unsubscribe.
  bgmListener_ = Corvix::Audio::OnVolumeChangedBGM += [this](float v) { ShowBGM(v); };
  sfxListener_ = Corvix::Audio::OnVolumeChangedSFX += [this](float v) { ShowSFX(v); };
  // The events report changes only, so the current volumes are shown once by hand.
  ShowBGM(Corvix::Audio::VolumeBGM());
  ShowSFX(Corvix::Audio::VolumeSFX());
  if (musicSlider_) musicSlider_->onValueChanged += [this](float v) { VolumeBGM(v); };
  if (soundSlider_) soundSlider_->onValueChanged += [this](float v) { VolumeSFX(v); };

  OnClick(openButton, [this] { Open(true); });
  OnClick(closeButton, [this] { Open(false); });
  OnClick(musicButton, [this] { ToggleBGM(); });
  OnClick(soundButton, [this] { ToggleSFX(); });
  OnClick(logoutButton, [this] { TryLogout(); });
  if (betaToggle) {
    // The stored state is shown before the handler is added and without notifying, so opening the
    // scene does not write the setting back.
    betaToggle->SetIsOnWithoutNotify(BetaFeature::Enabled());
    betaToggle->onValueChanged += [this](bool on) { SetBetaFeature(on); };
  }
  if (logToggle) {
    logToggle->SetIsOnWithoutNotify(LogPanelShown());
    logToggle->onValueChanged += [this](bool on) { ToggleLogPanel(on); };
  }
  // The skin choice: one toggle per skin name, the current one on.
  ShowSkin(Corvix::CustomUISkin::Current.value_or("default"));
  // Toggles and names belong together by index; entries beyond the shorter list are left out.
  for (size_t i = 0; i < skinToggles.size() && i < skinNames.size(); ++i)
    if (Engine::Toggle* toggle = skinToggles[i].get())
      toggle->onValueChanged += [this, name = skinNames[i]](bool on) {
        // Being switched off is ignored, so when the choice moves from one toggle to another only
        // the new skin is loaded.
        if (on) SetSkin(name);
      };
  skinListener_ = Corvix::CustomUISkin::OnSkinChange +=
      [this](const std::string& s) { ShowSkin(s); };
}

void scr_btn_config::OnDestroy() {
  // The handlers capture a bare this, so they must leave the shared events before the panel is
  // gone.
  Corvix::Audio::OnVolumeChangedBGM -= bgmListener_;
  Corvix::Audio::OnVolumeChangedSFX -= sfxListener_;
  Corvix::CustomUISkin::OnSkinChange -= skinListener_;
  // Cleared only if it still points here, because another panel's Start may have replaced it
  // already.
  if (instance.get() == this) instance = nullptr;
}

void scr_btn_config::Open(bool open) {
  BubbleSound();
  Show(panel_, open);
}

void scr_btn_config::ShowBGM(float volume) {
  // A notifying setter would call VolumeBGM again from inside the handling of a volume change.
  if (musicSlider_) musicSlider_->SetValueWithoutNotify(volume);
  Show(musicBan_, volume == 0);
}

void scr_btn_config::ShowSFX(float volume) {
  if (soundSlider_) soundSlider_->SetValueWithoutNotify(volume);
  Show(soundBan_, volume == 0);
}

void scr_btn_config::ToggleBGM() {
  MyAnalithycs::Event("bgm");
  VolumeBGM(Switched(Corvix::Audio::VolumeBGM()));
  BubbleSound();
}

void scr_btn_config::ToggleSFX() {
  MyAnalithycs::Event("sfx");
  // The volume changes before the bubble sound is requested, so the sound comes under the new
  // setting.
  VolumeSFX(Switched(Corvix::Audio::VolumeSFX()));
  BubbleSound();
}

void scr_btn_config::VolumeBGM(float v) {
  Corvix::Audio::VolumeBGM(v);
}
void scr_btn_config::VolumeSFX(float v) {
  Corvix::Audio::VolumeSFX(v);
}
void scr_btn_config::BubbleSound() {
  EnumCast::Play(SFX::bubble, 1, 1);
}
void scr_btn_config::SetSkin(const std::string& skin) {
  Corvix::CustomUISkin::Load(skin);
}
void scr_btn_config::SetBetaFeature(bool on) {
  BetaFeature::Enabled(on);
}

void scr_btn_config::ToggleLogPanel(bool show) {
  Engine::GameObject* logPanel = General::errorLogPanel.get();
  if (!logPanel) return;
  // Shown means also active: the panel's own "Fechar" deactivates it.
  if (show) logPanel->SetActive(true);
  auto* group = logPanel->GetComponent<Engine::CanvasGroup>();
  if (!group) group = logPanel->AddComponent<Engine::CanvasGroup>();
  // Hiding leaves the object active and only makes it transparent. The two flags follow the alpha,
  // so that an invisible panel does not catch the touches meant for what lies under it.
  group->alpha = show ? 1.0f : 0.0f;
  group->blocksRaycasts = show;
  group->interactable = show;
}

bool scr_btn_config::LogPanelShown() {
  Engine::GameObject* logPanel = General::errorLogPanel.get();
  if (!logPanel || !logPanel->activeInHierarchy()) return false;
  auto* group = logPanel->GetComponent<Engine::CanvasGroup>();
  // An active panel without a CanvasGroup has never been hidden by ToggleLogPanel, so it counts as
  // shown.
  return !group || group->alpha > 0;
}

// A name that is not in skinNames leaves all the paired toggles off.
void scr_btn_config::ShowSkin(const std::string& skin) {
  for (size_t i = 0; i < skinToggles.size() && i < skinNames.size(); ++i)
    if (Engine::Toggle* toggle = skinToggles[i].get())
      toggle->SetIsOnWithoutNotify(skinNames[i] == skin);
}

void scr_btn_config::TryLogout() {
  MyAnalithycs::Event("logout");
  (void)StartRoutine(AskLogout());
}

Engine::Routine scr_btn_config::AskLogout() {
  auto asked = Corvix::UserInput::Choice01(kLogoutQuestion);
  co_await asked;
  if (asked.value()) Logout();
}

void scr_btn_config::Logout() {
  Corvix::Prefs::S(0, "last pass") = std::string();
  // With -1 the sign-in screen's Open finds no account to sign in automatically. The account's
  // record is not deleted here.
  UserData::lastUserIndex = -1;
  UserData::Save();
  WebServer::Logout();
}

void RegisterSettingsPanel() {
  Engine::Registry::Type<scr_btn_config>("scr_btn_config")
      .Field("openButton", &scr_btn_config::openButton)
      .Field("closeButton", &scr_btn_config::closeButton)
      .Field("musicButton", &scr_btn_config::musicButton)
      .Field("soundButton", &scr_btn_config::soundButton)
      .Field("logoutButton", &scr_btn_config::logoutButton)
      .Field("betaToggle", &scr_btn_config::betaToggle)
      .Field("logToggle", &scr_btn_config::logToggle)
      .Field("skinToggles", &scr_btn_config::skinToggles)
      .Field("skinNames", &scr_btn_config::skinNames);
}

}  // namespace Zelkora
