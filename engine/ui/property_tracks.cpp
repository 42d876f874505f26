/*
 * Turns the text form of property tracks into key lists in time order and samples them onto
 * objects. ParseTracks cuts the text at ';', ReadTrack takes the first word of each part as the
 * target, and ReadKey adds a key for each further word. The first failure in a track drops that
 * track with one message. For playback, Apply finds the object, gets the interpolated vector from
 * ValueAt and writes the components the property uses.
 */
#include "engine/ui/property_tracks.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "engine/ui/widgets.h"

namespace Engine {
namespace {

struct PropertyName {
  std::string_view name;
  PropertyTrack::Property property;
  int minComponents, maxComponents;
};

constexpr PropertyName kProperties[] = {
    {"localScale", PropertyTrack::Property::LocalScale, 2, 3},
    {"anchoredPosition", PropertyTrack::Property::AnchoredPosition, 2, 2},
    {"sizeDelta", PropertyTrack::Property::SizeDelta, 2, 2},
    {"alpha", PropertyTrack::Property::Alpha, 1, 1},
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Empty parts are kept: "1,,2" gives three, so a missing value fails later in Number instead of
// shifting the others. The parts are views into `s` and must not outlive its text.
std::vector<std::string_view> SplitOn(std::string_view s, char separator) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t at = s.find(separator, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// Only spaces separate words. Other white space is trimmed from the ends of a word, but a tab
// between two keys does not split them.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::string_view word : SplitOn(s, ' '))
    if (!Trim(word).empty()) out.push_back(Trim(word));
  return out;
}

std::optional<float> Number(std::string_view s) {
  s = Trim(s);
  float value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be used up, so "1.5s" is refused. from_chars also accepts "inf" and "nan",
  // which the isfinite test keeps out.
  if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

const PropertyName* FindProperty(std::string_view name) {
  for (const auto& p : kProperties)
    if (p.name == name) return &p;
  return nullptr;
}

// One key "time=v1,v2"; the error says what is wrong.
bool ReadKey(std::string_view word, const PropertyName& property, PropertyTrack& track,
             std::string& error) {
  size_t equals = word.find('=');
  // Without a '=' this reads the whole word as the time; the test below refuses the key before
  // `equals + 1` is used.
  auto time = Number(word.substr(0, equals));
  if (equals == std::string_view::npos || !time || *time < 0) {
    error = "key \"" + std::string(word) + "\" is not time=value";
    return false;
  }
  // Strictly increasing times let ValueAt search by halves and divide by the gap between two
  // neighbouring keys, which is never zero.
  if (!track.times.empty() && *time <= track.times.back()) {
    error = "key times must increase";
    return false;
  }
  auto parts = SplitOn(word.substr(equals + 1), ',');
  int count = int(parts.size());
  // The first key settles how many values the track's keys have (components is 0 until then). A
  // localScale track that starts with two values cannot give three later.
  if (count < property.minComponents || count > property.maxComponents ||
      (track.components && count != track.components)) {
    error = "key \"" + std::string(word) + "\" has the wrong number of values";
    return false;
  }
  float v[3] = {0, 0, 1};
  for (int i = 0; i < count; ++i) {
    auto n = Number(parts[size_t(i)]);
    if (!n) {
      error = "key \"" + std::string(word) + "\" has a value that is no number";
      return false;
    }
    v[i] = *n;
  }
  track.components = count;
  track.times.push_back(*time);
  track.values.push_back({v[0], v[1], v[2]});
  return true;
}

std::optional<PropertyTrack> ReadTrack(std::string_view text, std::string& error) {
  auto words = Words(text);
  PropertyTrack track;
  // ParseTracks skips blank parts, so there is at least one word here.
  std::string_view target = words.front();
  // The last colon separates path and property, so the path itself may contain colons.
  if (size_t colon = target.rfind(':'); colon != std::string_view::npos) {
    track.path = std::string(target.substr(0, colon));
    target = target.substr(colon + 1);
  }
  const PropertyName* property = FindProperty(target);
  if (!property) {
    error = "unknown property \"" + std::string(target) + "\"";
    return std::nullopt;
  }
  track.property = property->property;
  for (size_t i = 1; i < words.size(); ++i)
    if (!ReadKey(words[i], *property, track, error)) return std::nullopt;
  if (track.times.empty()) {
    error = "track \"" + std::string(words.front()) + "\" has no keys";
    return std::nullopt;
  }
  return track;
}

}  // namespace

Vector3 PropertyTrack::ValueAt(float time) const {
  if (values.empty()) return {};
  // Finds the first key later than `time`; none earlier means the first value holds, none later
  // means the last does. With keys 0 and 0.5, values 0 and 0.6 and time 0.25, i is 1, t is 0.5 and
  // the result 0.3. Exactly on a key, t is 0 and that key's value comes out.
  auto after = std::upper_bound(times.begin(), times.end(), time);
  if (after == times.begin()) return values.front();
  if (after == times.end()) return values.back();
  size_t i = size_t(after - times.begin());
  float t = (time - times[i - 1]) / (times[i] - times[i - 1]);
  return values[i - 1] + (values[i] - values[i - 1]) * t;
}

bool PropertyTrack::Apply(GameObject& root, float time) const {
  GameObject* target = path.empty() ? &root : root.Find(path);
  if (!target) return false;
  Vector3 v = ValueAt(time);
  switch (property) {
    case Property::LocalScale:
      // A track with two values sets z to 1, replacing whatever depth scale the object had.
      target->transform().localScale = {v.x, v.y, components == 3 ? v.z : 1};
      return true;
    case Property::AnchoredPosition:
    case Property::SizeDelta: {
      RectTransform* rect = target->rectTransform();
      if (!rect) return false;
      (property == Property::SizeDelta ? rect->sizeDelta : rect->anchoredPosition) = {v.x, v.y};
      return true;
    }
    case Property::Alpha:
      if (auto* group = target->GetComponent<CanvasGroup>()) {
        group->alpha = v.x;
        return true;
      }
      if (auto* graphic = target->GetComponent<Graphic>()) {
        graphic->color.a = v.x;
        return true;
      }
      return false;
  }
  return false;
}

ParsedTracks ParseTracks(const std::string& text) {
  ParsedTracks out;
  for (std::string_view part : SplitOn(text, ';')) {
    if (Trim(part).empty()) continue;  // a stray ';'
    std::string error;
    if (auto track = ReadTrack(part, error))
      out.tracks.push_back(std::move(*track));
    else
      out.errors.push_back(std::move(error));
  }
  return out;
}

}  // namespace Engine
