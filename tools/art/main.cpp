// zelkora-art ASSETS [QUESTIONS [ICONS]]: draws the game's sprites, its window icon and
// synthesises its sounds into the assets folder, the demo questions' pictures into QUESTIONS
// (server/demo) and the desktop's icons into ICONS (packaging/icons) when given.
// The output is the same on every run, so that regenerating changes no file.

#include <cstdio>
#include <string>

#include "tools/art/app_icon.h"
#include "tools/art/avatar.h"
#include "tools/art/boss_art.h"
#include "tools/art/question_pictures.h"
#include "tools/art/sounds.h"
#include "tools/art/sprites.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr,
                 "usage: zelkora-art ASSETS_FOLDER [QUESTION_PICTURES_FOLDER [ICONS_FOLDER]]\n");
    return 2;
  }
  std::string assets = argv[1];
  bool ok = Art::MakeSprites(assets) && Art::MakeBossArt(assets) && Art::MakeWindowIcon(assets) &&
            Art::MakeAvatar(assets) && Art::MakeSounds(assets) &&
            (argc < 3 || Art::MakeQuestionPictures(argv[2])) &&
            (argc < 4 || Art::MakeAppIcons(argv[3]));
  std::printf(ok ? "art written to %s\n" : "art incomplete in %s\n", assets.c_str());
  return ok ? 0 : 1;
}
