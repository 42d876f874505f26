/*
 * Converts one avatar piece to a comma-separated line and back. Writing reduces the sprite path to
 * its last step and scales the channels to whole numbers; reading rebuilds the path from the two
 * names and divides by 255. Colours can lose precision on the way, and SortOrder is not part of
 * the line.
 */
#include "corvix/customizable_avatar.h"

#include <cmath>
#include <optional>

#include "corvix/text.h"
#include "engine/core/log.h"

namespace Corvix {
namespace {

using Extensions::ParseFloat;
using Extensions::Split;

// The limits are tested before the cast because converting a float outside the range of int is
// undefined. 0.5 becomes 127.5 and then "127", which reads back as about 0.498.
std::string Channel(float value) {
  const float scaled = std::trunc(value * 255.0f);
  if (!(scaled > -2147483648.0f)) return "-2147483648";  // also NaN
  if (scaled >= 2147483648.0f) return "2147483647";
  return std::to_string(static_cast<int>(scaled));
}

std::string SpriteName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name used as one step of a resource path must stay one step.
bool IsPathStep(const std::string& step) {
  return !step.empty() && step != "." && step != ".." &&
         step.find_first_of("/\\") == std::string::npos;
}

}  // namespace

std::string CustomizableAvatar::Piece::ToString() const {
  return name + "," + SpriteName(Sprite) + "," + Channel(color.r) + "," + Channel(color.g) + "," +
         Channel(color.b) + "," + Channel(color.a);
}

void CustomizableAvatar::Piece::FromString(std::string_view str) {
  const auto fields = Split(str, ',');
  if (fields.size() < 6) {
    Engine::LogWarning("string in wrong format: " + std::string(str));
    return;
  }
  name = fields[0];
  if (IsPathStep(fields[0]) && IsPathStep(fields[1]))
    Sprite = "Avatar/" + fields[0] + "/" + fields[1];
  else
    Engine::LogWarning("Avatar piece names no sprite path: " + std::string(str));
  std::optional<float> channels[4];
  for (int k = 0; k < 4; ++k) channels[k] = ParseFloat(fields[2 + k]);
  // One bad channel leaves the whole colour as it was, although the name is already replaced.
  if (!channels[0] || !channels[1] || !channels[2] || !channels[3]) {
    Engine::LogWarning("string in wrong format: " + std::string(str));
    return;
  }
  color = {*channels[0] / 255, *channels[1] / 255, *channels[2] / 255, *channels[3] / 255};
}

}  // namespace Corvix
