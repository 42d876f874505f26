#pragma once
// An avatar: one catalogue piece and one hue-saturation-value triple per layered part, and the
// two texts in which the server stores it.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corvix/vectors.h"

namespace Engine {
class GameObject;
}

namespace Zelkora {

// The value is the part's index everywhere and the position of its layer.
enum class AvatarPart { body = 0, shoes, pants, shirt, eyes, mouth, hair, crown };

// "body", "shoes", ... "crown"; "" for a number that is no part.
std::string_view AvatarPartName(int part);

struct AvatarPiece {
  static constexpr int PartCount = 8;

  std::string name;  // what the server stores
  AvatarPart part = AvatarPart::body;
  std::string displayName;
  std::string sprite;  // resource path of the artwork
  std::string shader;  // recolouring shader resource; empty: drawn uncoloured
  int goldCost = 0;
  int cashCost = 0;
  bool vip = false;
  std::string collection;
  std::vector<std::string> tags;
  int SubId = 0;  // position in its part's list of the catalogue

  // Exact, case-sensitive match of the name, display name, collection or one of the tags.
  bool MatchAny(std::string_view match) const;
};

using AvatarPieceRef = std::shared_ptr<const AvatarPiece>;

class AvatarSet {
 public:
  static constexpr int Length = AvatarPiece::PartCount;

  // Null: the part holds no piece. A piece with an empty name: a name the catalogue lacked.
  std::array<AvatarPieceRef, Length> parts;
  std::array<Corvix::Vector3, Length> matParams;  // x hue, y saturation, z value

  // No piece in any part, every colour neutral (0, 1, 1).
  AvatarSet();
  AvatarSet(std::string_view parts, std::string_view colors);

  // The part named name (any case) or given as its decimal value; -1 (logged) for no part.
  static int PartIndex(std::string_view name);

  // Decodes the two stored texts; true when there was no stored avatar (either text empty).
  // Malformed colour numbers keep their neutral values and are logged once; never throws.
  bool ReadSQL(std::string_view strParts, std::string_view strColors);

  std::string SQLParts() const;   // the parts text between single quotes
  std::string SQLParams() const;  // the colours text between single quotes
  // SQLParts, a tab, SQLParams, without the quotes.
  std::string ToString() const;

  // Shows the set on a display object that holds a child "parts" (whose first child is the
  // template of one layer: a world sprite or an interface image) and a child "auras" (children
  // named by the combo from which each shows). combo and king come from the avatar's owner.
  void Mount(Engine::GameObject* parent, int combo, bool king) const;
};

}  // namespace Zelkora
