// libFuzzer target for the layout reader: any layout text must build or be refused with a log
// line, never crash or hang; whatever it builds is destroyed again.
// Built by tools/fuzz.sh with clang; not part of the normal build.

#include <cstdint>
#include <string_view>

#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/effects.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    Engine::Logger::SetEcho(false);
    Engine::RegisterUiComponents();
    Engine::RegisterControls();
    Engine::RegisterEffectComponents();
    Engine::RegisterLayoutComponents();
    return true;
  }();
  (void)registered;
  Engine::World::Reset("fuzz");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Engine::GameObject* root = Engine::Layouts::InstantiateText(text, "fuzz");
  if (root) root->Find("a/b");
  Engine::World::Reset("");
  Engine::Layouts::ClearCache();
  return 0;
}
