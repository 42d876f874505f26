/*
 * Registers the interface components and the skin names at once, but leaves Audio::Init to a hook
 * that runs in the BeforeSplash phase; analytics is installed last.
 */
#include "shell/ui_setup.h"

#include "corvix/audio.h"
#include "corvix/layout_adaptation.h"
#include "corvix/ui_animation.h"
#include "engine/core/loop.h"
#include "shell/analytics.h"
#include "shell/custom_ui_skin.h"

namespace Zelkora {

void InstallInterface() {
  Corvix::RegisterAudioComponents();
  Corvix::RegisterLayoutAdaptationComponents();
  Corvix::RegisterUiAnimationComponents();
  Corvix::RegisterSkinComponents();
  HiddenClasses::UISkin::Init();
  Engine::Loop::AddStartHook(Engine::StartPhase::BeforeSplash, [] { Corvix::Audio::Init(); });
  InstallAnalytics();
}

}  // namespace Zelkora
