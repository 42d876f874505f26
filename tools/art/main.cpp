// zelkora-art ASSETS [QUESTIONS]: draws the game's sprites and synthesises its sounds into the
// assets folder, and the demo questions' pictures into QUESTIONS (server/demo) when given.
// The output is the same on every run, so that regenerating changes no file.

#include <cstdio>
#include <string>

#include "tools/art/avatar.h"
#include "tools/art/boss_art.h"
#include "tools/art/question_pictures.h"
#include "tools/art/sounds.h"
#include "tools/art/sprites.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: zelkora-art ASSETS_FOLDER [QUESTION_PICTURES_FOLDER]\n");
    return 2;
  }
  std::string assets = argv[1];
  bool ok = Art::MakeSprites(assets) && Art::MakeBossArt(assets) && Art::MakeAvatar(assets) &&
            Art::MakeSounds(assets) && (argc < 3 || Art::MakeQuestionPictures(argv[2]));
  std::printf(ok ? "art written to %s\n" : "art incomplete in %s\n", assets.c_str());
  return ok ? 0 : 1;
}
