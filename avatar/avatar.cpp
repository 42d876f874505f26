/*
 * Converts an avatar between its set in memory and two texts with one '&'-separated field per
 * part. ReadSQL brings both texts to the full number of fields, looks each name up in the
 * catalogue and reads each colour triple; SQLParts and SQLParams write the same layout back.
 * Position alone ties a field to its part, so the part order must stay the same in all of them.
 */
#include "avatar/avatar.h"

#include <algorithm>
#include <array>

#include "avatar/catalogue.h"
#include "corvix/text.h"
#include "engine/core/log.h"

namespace Zelkora {
namespace {

using Corvix::Extensions::FormatFloat;
using Corvix::Extensions::ParseFloat;
using Corvix::Extensions::Split;

// The order must follow AvatarPart: the index found here is used as the part number, the field
// position and the layer.
constexpr std::array<std::string_view, AvatarSet::Length> kPartNames{
    "body", "shoes", "pants", "shirt", "eyes", "mouth", "hair", "crown"};
constexpr Corvix::Vector3 kNeutral{0, 1, 1};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Returns exactly one field per part, so callers can index without checks: "a&b" with pad "0"
// becomes "a", "b" and six times "0". Surplus fields are cut.
std::vector<std::string> PaddedFields(std::string_view text, std::string_view pad) {
  std::vector<std::string> fields;
  if (!text.empty()) fields = Split(text, '&');
  fields.resize(AvatarSet::Length, std::string(pad));
  return fields;
}

// The triple of one colour entry; a field that is missing or no number keeps its neutral value.
Corvix::Vector3 ReadColor(const std::string& entry, bool& malformed) {
  const auto fields = Split(entry, ':');
  float neutral[3] = {kNeutral.x, kNeutral.y, kNeutral.z};
  float values[3];
  for (int k = 0; k < 3; ++k) {
    // The bounds test comes before the parse. An entry "0.5" gives hue 0.5, keeps saturation 1 and
    // value 1, and counts as malformed; fields after the third are ignored.
    const auto parsed = k < static_cast<int>(fields.size()) ? ParseFloat(fields[k]) : std::nullopt;
    if (!parsed) malformed = true;
    values[k] = parsed.value_or(neutral[k]);
  }
  return {values[0], values[1], values[2]};
}

}  // namespace

std::string_view AvatarPartName(int part) {
  return part >= 0 && part < AvatarSet::Length ? kPartNames[part] : std::string_view{};
}

bool AvatarPiece::MatchAny(std::string_view match) const {
  return match == name || match == displayName || match == collection ||
         std::find(tags.begin(), tags.end(), match) != tags.end();
}

AvatarSet::AvatarSet() {
  matParams.fill(kNeutral);
}

AvatarSet::AvatarSet(std::string_view parts, std::string_view colors) : AvatarSet() {
  ReadSQL(parts, colors);
}

// Names are tried before numbers, so "Hair" and "6" both give 6.
int AvatarSet::PartIndex(std::string_view name) {
  for (int p = 0; p < Length; ++p)
    if (SameIgnoringCase(name, kPartNames[p])) return p;
  // A number outside the parts would index past the layers: it is no part either.
  if (auto number = Corvix::Extensions::ParseInt(name); number && *number >= 0 && *number < Length)
    return *number;
  Engine::LogError("Not an avatar part: \"" + std::string(name) + "\"");
  return -1;
}

bool AvatarSet::ReadSQL(std::string_view strParts, std::string_view strColors) {
  // One empty text discards the other too, so stored parts are never combined with default colours
  // or the reverse.
  const bool missing = strParts.empty() || strColors.empty();
  const auto names = PaddedFields(missing ? "" : strParts, "0");
  const auto colors = PaddedFields(missing ? "" : strColors, "0:1:1");
  bool malformed = false;
  for (int p = 0; p < Length; ++p) {
    AvatarPieceRef piece = AvatarCatalogue::Avatar(p, names[p]);
    // A blank piece instead of null makes Mount clear the layer's artwork; for a null part Mount
    // leaves the layer as it is.
    parts[p] = piece ? piece : std::make_shared<const AvatarPiece>();
    matParams[p] = ReadColor(colors[p], malformed);
  }
  if (malformed)
    Engine::LogWarning("Avatar colours in wrong format, neutral values kept: \"" +
                       std::string(strColors) + "\"");
  return missing;
}

std::string AvatarSet::SQLParts() const {
  std::string text;
  for (int p = 0; p < Length; ++p) {
    if (p > 0) text += '&';
    // "0" stands for a null part only; a blank piece writes its empty name.
    text += parts[p] ? parts[p]->name : "0";
  }
  return "'" + text + "'";
}

std::string AvatarSet::SQLParams() const {
  std::string text;
  for (int p = 0; p < Length; ++p) {
    if (p > 0) text += '&';
    text += FormatFloat(matParams[p].x) + ":" + FormatFloat(matParams[p].y) + ":" +
            FormatFloat(matParams[p].z);
  }
  return "'" + text + "'";
}

std::string AvatarSet::ToString() const {
  std::string text = SQLParts() + "\t" + SQLParams();
  std::erase(text, '\'');
  return text;
}

}  // namespace Zelkora
