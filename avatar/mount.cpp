// Putting an avatar onto a display object: one layer per part, recoloured pieces, the crown
// and the combo auras.

#include <string>

#include "avatar/avatar.h"
#include "corvix/text.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Zelkora {
namespace {

Engine::Material PieceMaterial(const AvatarPiece& piece, Corvix::Vector3 hsv) {
  Engine::Material material;
  if (piece.shader.empty()) return material;  // drawn uncoloured
  material.shader = piece.shader;
  material.SetFloat("_Hue", hsv.x);
  material.SetFloat("_Sat", hsv.y);
  material.SetFloat("_Val", hsv.z);
  return material;
}

// The piece is drawn over the layout's own sprite, which shows again for an empty piece; a
// layer without a sprite of its own stays off.
void ShowOnImage(Engine::Image& image, const AvatarPiece& piece, Engine::Material material) {
  image.material = std::move(material);
  image.overrideSprite = piece.sprite;
  image.SetEnabled(!image.sprite.empty());
}

void ShowOnLayer(Engine::GameObject& layer, const AvatarPiece& piece, Corvix::Vector3 hsv) {
  const Engine::Material material = PieceMaterial(piece, hsv);
  if (auto* sprite = layer.GetComponent<Engine::SpriteRenderer>()) {
    sprite->material = material;
    sprite->sprite = piece.sprite;
  }
  if (auto* image = layer.GetComponent<Engine::Image>()) ShowOnImage(*image, piece, material);
}

// Each aura named by a whole number N shows from a combo of N on; any other name never shows.
void ShowAuras(const Engine::GameObject& auras, int combo) {
  for (const auto& aura : auras.children()) {
    const auto from = Corvix::Extensions::ParseInt(aura->name());
    aura->SetActive(from && combo >= *from);
  }
}

}  // namespace

void AvatarSet::Mount(Engine::GameObject* parent, int combo, bool king) const {
  Engine::GameObject* layers = parent ? parent->Find("parts") : nullptr;
  if (!layers || layers->childCount() == 0) {
    Engine::LogError("Avatar Mount: no \"parts\" holder with a layer template",
                     parent ? parent->Path() : "null");
    return;
  }
  while (layers->childCount() < Length) Engine::Instantiate(*layers->child(0), layers);
  for (int p = 0; p < Length; ++p) {
    Engine::GameObject& layer = *layers->child(p);
    layer.SetName(std::string(AvatarPartName(p)));
    if (parts[p]) ShowOnLayer(layer, *parts[p], matParams[p]);
  }
  if (Engine::GameObject* crown = layers->Find("crown")) crown->SetActive(king);
  if (Engine::GameObject* auras = parent->Find("auras"))
    ShowAuras(*auras, combo);
  else
    Engine::LogWarning("Avatar Mount: no \"auras\" holder", parent->Path());
}

}  // namespace Zelkora
