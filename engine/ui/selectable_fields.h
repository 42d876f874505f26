/*
 * Adds the common interaction, colour and sprite fields to the registry builder of the control
 * type it is instantiated for.
 */
#pragma once
// The layout fields every selectable control shares (state colours and sprites).

#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace Engine {

template <class T>
void SelectableFields(Registry::Builder<T> type) {
  // Each member is looked up through T, so T must declare or inherit all of them, or the
  // instantiation does not compile.
  type.Field("interactable", &T::interactable)
      .Field("transition", &T::transition)
      .Field("targetGraphic", &T::targetGraphic)
      .Field("normalColor", &T::normalColor)
      .Field("highlightedColor", &T::highlightedColor)
      .Field("pressedColor", &T::pressedColor)
      .Field("selectedColor", &T::selectedColor)
      .Field("disabledColor", &T::disabledColor)
      .Field("colorMultiplier", &T::colorMultiplier)
      .Field("highlightedSprite", &T::highlightedSprite)
      .Field("pressedSprite", &T::pressedSprite)
      .Field("selectedSprite", &T::selectedSprite)
      .Field("disabledSprite", &T::disabledSprite);
}

}  // namespace Engine
