#pragma once
// One call at start-up for the interface and sound parts of the library and the shell: the
// layout names of their components, the skin vocabulary, and the audio start hook.

namespace Zelkora {

// Registers the components (skins, synced volumes, screen adaptation, rectangle animation),
// sets the skin element names and hooks Audio::Init before the splash screen. Call once, before
// the start hooks run.
void InstallInterface();

}  // namespace Zelkora
