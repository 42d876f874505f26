#pragma once
// The layout fields of a text label, shared by the label and the label types built on it.

#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace Engine {

template <class T>
void TextFields(Registry::Builder<T> type) {
  static_assert(std::is_base_of_v<Text, T>);
  type.Field("text", &T::text)
      .Field("color", &T::color)
      .Field("raycastTarget", &T::raycastTarget)
      .Field("font", &T::font)
      .Field("fontSize", &T::fontSize)
      .Field("fontStyle", &T::fontStyle)
      .Field("lineSpacing", &T::lineSpacing)
      .Field("alignment", &T::alignment)
      .Field("richText", &T::richText)
      .Field("resizeTextForBestFit", &T::resizeTextForBestFit)
      .Field("resizeTextMinSize", &T::resizeTextMinSize)
      .Field("resizeTextMaxSize", &T::resizeTextMaxSize);
}

}  // namespace Engine
