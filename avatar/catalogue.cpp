/*
 * Reads the avatar pieces from JSON into one list per part and finds them by part and name. The
 * lists and the loaded flag are statics shared by all the methods: the first call of avatar()
 * resolves the resource and runs Load, which hands the file's text to LoadText. The flag is set
 * even when loading fails, so the catalogue then stays empty until Unload or another load.
 */
#include "avatar/catalogue.h"

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/resources.h"

namespace Zelkora {
namespace {

using Json = nlohmann::json;

// Built at the first call, so its use does not depend on the order in which files initialise their
// statics.
AvatarCatalogue::PartLists& Lists() {
  static AvatarCatalogue::PartLists lists;
  return lists;
}

bool& Loaded() {
  static bool loaded = false;
  return loaded;
}

// A null value counts as absent. A value of the wrong type throws, which makes LoadText skip the
// whole entry.
template <class T>
T Field(const Json& entry, const char* key, T fallback) {
  auto found = entry.find(key);
  if (found == entry.end() || found->is_null()) return fallback;
  return found->get<T>();
}

// One authored piece; none for an entry without a name or with an unknown part.
std::shared_ptr<AvatarPiece> ReadPiece(const Json& entry) {
  if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) return nullptr;
  const Json& partField = entry.value("part", Json());
  // The part may be a number or a text, so 6, "6" and "hair" all mean the same part; any other
  // type gives -1. The range check below is needed for plain numbers, which do not pass through
  // PartIndex.
  const int part = partField.is_number_integer() ? partField.get<int>()
                   : partField.is_string() ? AvatarSet::PartIndex(partField.get<std::string>())
                                           : -1;
  if (part < 0 || part >= AvatarPiece::PartCount) return nullptr;
  auto piece = std::make_shared<AvatarPiece>();
  piece->name = entry["name"].get<std::string>();
  piece->part = static_cast<AvatarPart>(part);
  piece->displayName = Field<std::string>(entry, "displayName", piece->name);
  piece->sprite = Field<std::string>(entry, "sprite", "");
  piece->shader = Field<std::string>(entry, "shader", "");
  piece->goldCost = Field<int>(entry, "goldCost", 0);
  piece->cashCost = Field<int>(entry, "cashCost", 0);
  piece->vip = Field<bool>(entry, "vip", false);
  piece->collection = Field<std::string>(entry, "collection", "");
  piece->tags = Field<std::vector<std::string>>(entry, "tags", {});
  return piece;
}

}  // namespace

std::string AvatarCatalogue::resourcePath = "avatar/DatabaseAssets";

const AvatarCatalogue::PartLists& AvatarCatalogue::avatar() {
  if (!Loaded()) {
    const auto file = Engine::Resources::Resolve(resourcePath, {"", ".json"});
    // When nothing resolves, the bare resource name goes to Load, so its error message can show
    // it.
    Load(file.empty() ? resourcePath : file.string());
  }
  return Lists();
}

// Scans the list in authoring order. The result shares ownership of the piece and stays valid
// after Unload or a new load.
AvatarPieceRef AvatarCatalogue::Avatar(int part, std::string_view name) {
  if (part < 0 || part >= AvatarPiece::PartCount) return nullptr;
  for (const auto& piece : avatar()[part])
    if (piece->name == name) return piece;
  return nullptr;
}

bool AvatarCatalogue::Load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    Loaded() = true;  // once: a missing catalogue is not searched for on every lookup
    Lists() = {};
    Engine::LogError("Avatar catalogue not found: " + path);
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  return LoadText(text.str());
}

void AvatarCatalogue::Unload() {
  Loaded() = false;
  Lists() = {};
}

bool AvatarCatalogue::LoadText(std::string_view json) {
  // The old lists are dropped before parsing, so a bad text leaves an empty catalogue and not the
  // previous one.
  Loaded() = true;
  Lists() = {};
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // check catches.
  const Json root = Json::parse(json, nullptr, false);
  if (root.is_discarded() || !root.is_object() || !root.contains("avatar") ||
      !root["avatar"].is_array()) {
    Engine::LogError("Avatar catalogue is not a JSON object with an \"avatar\" list");
    return false;
  }
  int skipped = 0;
  for (const Json& entry : root["avatar"]) {
    std::shared_ptr<AvatarPiece> piece;
    // The try block sits inside the loop so that one bad entry costs only itself.
    try {
      piece = ReadPiece(entry);
    } catch (const Json::exception&) {
      piece = nullptr;  // a field of the wrong type
    }
    if (!piece) {
      ++skipped;
      continue;
    }
    auto& list = Lists()[static_cast<int>(piece->part)];
    // Taken before the push, so it equals the index the piece is about to get; skipped entries
    // leave no gaps. The wardrobe selectors use it as an index into the list.
    piece->SubId = static_cast<int>(list.size());
    list.push_back(std::move(piece));
  }
  if (skipped > 0)
    Engine::LogWarning("Avatar catalogue: skipped " + std::to_string(skipped) +
                       " malformed entries");
  // True even if some or all entries were skipped.
  return true;
}

}  // namespace Zelkora
