/*
 * Turns the avatar catalogue, a JSON file, into one PNG per usable entry. ReadCatalogue filters
 * the entries and gives each a position within its part; MakeAvatar passes part, words and
 * position to DrawAvatarPiece and saves the result under the entry's sprite path. Bad entries are
 * skipped with a message or silently, while an unreadable catalogue ends the run before anything
 * is written.
 */
#include "tools/art/avatar.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "tools/art/avatar_pieces.h"

namespace Art {
namespace {

using Json = nlohmann::json;

struct CataloguePiece {
  int part = -1;
  int index = 0;      // position in its part's list, in authoring order
  std::string words;  // name and display name, lower case
  std::string sprite;
};

std::string Lower(std::string text) {
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for accented letters.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return char(std::tolower(ch)); });
  return text;
}

// A missing key and a value of another type both give an empty string, so callers need one test.
std::string Text(const Json& entry, const char* key) {
  auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? found->get<std::string>() : "";
}

// Accepts a part as a number or a name. The number 8 is out of range and gives -1, as does an
// unknown name.
int PartOf(const Json& entry) {
  auto found = entry.find("part");
  if (found == entry.end()) return -1;
  if (found->is_number_integer()) {
    const int part = found->get<int>();
    return part >= 0 && part < kAvatarParts ? part : -1;
  }
  return found->is_string() ? AvatarPartIndex(found->get<std::string>()) : -1;
}

// The catalogue names the files we write: only plain paths inside the assets folder.
bool SafeSprite(const std::string& sprite) {
  if (sprite.empty() || sprite.find('\\') != std::string::npos) return false;
  const std::filesystem::path path(sprite);
  if (path.is_absolute()) return false;
  // Whole path components are compared, so "a/../b" is refused while "a..b" passes.
  return std::none_of(path.begin(), path.end(), [](const auto& part) { return part == ".."; });
}

bool ReadCatalogue(const std::string& file, std::vector<CataloguePiece>& pieces) {
  std::ifstream in(file, std::ios::binary);
  // Exceptions are off, so malformed text and a file that didn't open both end as a discarded
  // value.
  const Json root = Json::parse(in, nullptr, false);
  // The order of the tests matters, since indexing a const object by a key it lacks is undefined.
  if (root.is_discarded() || !root.is_object() || !root.contains("avatar") ||
      !root["avatar"].is_array()) {
    std::fprintf(stderr, "cannot read the avatar catalogue %s\n", file.c_str());
    return false;
  }
  std::array<int, kAvatarParts> counts{};
  for (const Json& entry : root["avatar"]) {
    if (!entry.is_object()) continue;
    CataloguePiece piece;
    piece.part = PartOf(entry);
    piece.sprite = Text(entry, "sprite");
    if (piece.part < 0) {
      std::fprintf(stderr, "avatar piece \"%s\" has no known part; skipped\n",
                   Text(entry, "name").c_str());
      continue;
    }
    // If the second of three hair entries has no sprite, the third still gets index 2, so the
    // shape picked by position doesn't shift.
    piece.index = counts[size_t(piece.part)]++;  // an entry without art still takes its place
    if (piece.sprite.empty()) continue;
    if (!SafeSprite(piece.sprite)) {
      std::fprintf(stderr, "avatar sprite path \"%s\" leaves the assets folder; skipped\n",
                   piece.sprite.c_str());
      continue;
    }
    // The space keeps a keyword from matching across the two names.
    piece.words = Lower(Text(entry, "name") + " " + Text(entry, "displayName"));
    pieces.push_back(std::move(piece));
  }
  return true;
}

bool Save(const Canvas& canvas, const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (!canvas.SavePng(file.string())) {
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

bool MakeAvatar(const std::string& assets) {
  std::vector<CataloguePiece> pieces;
  if (!ReadCatalogue(assets + "/avatar/DatabaseAssets.json", pieces)) return false;
  const std::filesystem::path root(assets);
  // The own sprite of the display layers: shown for a piece the catalogue lacks.
  bool ok = Save(Canvas(kAvatarWidth, kAvatarHeight), root / "Avatar/blank.png");
  for (const CataloguePiece& piece : pieces)
    ok = Save(DrawAvatarPiece(piece.part, piece.words, piece.index),
              root / (piece.sprite + ".png")) &&
         ok;
  return ok;
}

}  // namespace Art
