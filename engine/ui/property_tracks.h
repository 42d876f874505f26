#pragma once
// Property tracks of an animator state: a property of the animator's object (or of a child)
// keyed by time, interpolated linearly between keys and held before the first and after the
// last. Written in layouts as one text per state, tracks separated by ';':
//
//   "localScale 0=1,1 0.3=1.3,1.3; glow:alpha 0=0 0.5=0.6 1=0"
//
// A track is `[child/path:]property` and its keys `time=value` (seconds; components by ',').

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Engine {

struct PropertyTrack {
  // localScale (2 or 3 values), anchoredPosition and sizeDelta (2), alpha (1: the object's
  // canvas group, else its first graphic).
  enum class Property { LocalScale, AnchoredPosition, SizeDelta, Alpha };
  std::string path;  // from the animator's object; empty for the object itself
  Property property = Property::LocalScale;
  int components = 0;  // values a key gives
  std::vector<float> times;
  std::vector<Vector3> values;

  float LastTime() const { return times.empty() ? 0 : times.back(); }
  Vector3 ValueAt(float time) const;
  // Sets the property on `root` or the child the track names; false when that object or the
  // part the property needs is missing.
  bool Apply(GameObject& root, float time) const;
};

struct ParsedTracks {
  std::vector<PropertyTrack> tracks;
  std::vector<std::string> errors;  // one per track left out
};

// Reads a state's tracks; a malformed track is left out with its error, the others are kept.
ParsedTracks ParseTracks(const std::string& text);

}  // namespace Engine
