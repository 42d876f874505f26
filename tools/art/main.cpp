// zelkora-art ASSETS: draws the game's sprites and synthesises its sounds into the assets folder.
// The output is the same on every run, so that regenerating changes no file.

#include <cstdio>
#include <string>

#include "tools/art/avatar.h"
#include "tools/art/sounds.h"
#include "tools/art/sprites.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zelkora-art ASSETS_FOLDER\n");
    return 2;
  }
  std::string assets = argv[1];
  bool ok = Art::MakeSprites(assets) && Art::MakeAvatar(assets) && Art::MakeSounds(assets);
  std::printf(ok ? "art written to %s\n" : "art incomplete in %s\n", assets.c_str());
  return ok ? 0 : 1;
}
