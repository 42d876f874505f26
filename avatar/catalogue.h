#pragma once
// The catalogue of avatar pieces: one list per part, in authoring order.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "avatar/avatar.h"

namespace Zelkora {

class AvatarCatalogue {
 public:
  using PartLists = std::array<std::vector<AvatarPieceRef>, AvatarPiece::PartCount>;

  // The resource (under the assets folder) the catalogue is read from at first use.
  static std::string resourcePath;

  // The pieces of every part; loaded from resourcePath at the first use.
  static const PartLists& avatar();
  // The first piece of the part with exactly that name; null when there is none.
  static AvatarPieceRef Avatar(int part, std::string_view name);

  // Replace the catalogue with the one in a file or a JSON text; false (logged) when it cannot
  // be read at all. Malformed entries are skipped and logged.
  static bool Load(const std::string& path);
  static bool LoadText(std::string_view json);
  // Forgets the catalogue: the next use loads it from resourcePath again.
  static void Unload();
};

}  // namespace Zelkora
