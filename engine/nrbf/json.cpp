/*
 * Renders a graph as JSON text. ToJson() walks the object table in order and passes classes to
 * ClassJson() and arrays to ArrayJson(), while string objects are written in place. Those two
 * describe declared types through TypeJson() and contents through Plain(), the bare value, or
 * Typed(), which adds the type when the declaration doesn't settle it. References are written as
 * indexes and not followed, so shared objects appear once and cycles don't recurse. The date and
 * time span formatters work on ticks alone and can be called by themselves.
 */
#include "engine/nrbf/json.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace Engine::Nrbf {
namespace {

using nlohmann::json;

// A tick is 100 ns, so ten million make a second.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    // Two bytes carry 5 + 6 bits: 0xE9 becomes C3 A9.
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}

// JSON has no notation for NaN or the infinities, and nlohmann::json would print them as null, so
// they become strings.
json Number(double d) {
  if (std::isfinite(d)) return d;
  return std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity");
}

// The value as JSON without its type.
json Plain(const Value& value) {
  return std::visit(
      [](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Null>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          // Must come before the arithmetic test below, which float and double would pass as well.
          // A float is widened, so 0.1f shows as 0.10000000149011612.
          return Number(double(v));
        } else if constexpr (std::is_arithmetic_v<T>) {
          // Takes bool and the integers; 8-bit ones come out as numbers, not as characters.
          return v;
        } else if constexpr (std::is_same_v<T, Char>) {
          return Utf8(v.code);
        } else if constexpr (std::is_same_v<T, Decimal>) {
          return v.text;
        } else if constexpr (std::is_same_v<T, TimeSpan>) {
          return FormatTimeSpan(v);
        } else if constexpr (std::is_same_v<T, DateTime>) {
          return FormatDateTime(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else {
          // Ref is the one alternative left over here. A new alternative of Value would land in
          // this branch too, so it needs a branch of its own above.
          return json{{"ref", v.index}};
        }
      },
      value);
}

// The value with its type where the type is not evident from JSON itself; references to
// strings show the text too.
json Typed(const Graph& graph, const Value& value) {
  // Has to be tested first, since PrimitiveOf() gives None for a Ref just as for Null.
  if (const auto* ref = std::get_if<Ref>(&value)) {
    json out = {{"ref", ref->index}};
    if (const std::string* text = graph.StringAt(value)) out["text"] = *text;
    return out;
  }
  PrimitiveType type = PrimitiveOf(value);
  if (type == PrimitiveType::None || type == PrimitiveType::String) return Plain(value);
  // An Int32 of 5 becomes {"Int32": 5}.
  return json{{std::string(PrimitiveName(type)), Plain(value)}};
}

json TypeJson(const TypeInfo& type) {
  switch (type.binaryType) {
    case BinaryType::Primitive:
      return std::string(PrimitiveName(type.primitive));
    case BinaryType::PrimitiveArray:
      return std::string(PrimitiveName(type.primitive)) + "[]";
    case BinaryType::String:
      return "String";
    case BinaryType::Object:
      return "Object";
    case BinaryType::ObjectArray:
      return "Object[]";
    case BinaryType::StringArray:
      return "String[]";
    case BinaryType::SystemClass:
      return type.className;
    case BinaryType::Class:
      // A class outside the system library is told apart by its assembly as well, so it takes an
      // object instead of a bare name.
      return json{{"class", type.className}, {"library", type.library}};
  }
  return nullptr;
}

// Indexed by the enum's number, so the names must keep the order of ArrayShape, and `shape` must
// be one of its six values.
std::string_view ShapeName(ArrayShape shape) {
  static constexpr std::string_view kNames[] = {
      "Single", "Jagged", "Rectangular", "SingleOffset", "JaggedOffset", "RectangularOffset"};
  return kNames[size_t(shape)];
}

// nlohmann::json sorts the keys of an object, so the order of the assignments doesn't show in the
// output. Members go into an array, which keeps their declared order.
json ClassJson(const Graph& graph, const ClassObject& object) {
  json out = {{"kind", "class"}};
  // Without a layout there are no names to pair with the values, so just the kind is written.
  if (!object.layout) return out;
  const ClassLayout& layout = *object.layout;
  out["name"] = layout.name;
  if (!layout.library.empty()) out["library"] = layout.library;
  if (object.valueType) out["valueType"] = true;
  json members = json::array();
  // Stops at the shorter of the two lists, so a mismatch between layout and values can't read past
  // either.
  for (size_t i = 0; i < layout.members.size() && i < object.values.size(); ++i) {
    const MemberInfo& member = layout.members[i];
    json entry = {{"name", member.name}};
    // A declared primitive type already stands in "type", so the value can be plain. For an
    // untyped layout, or a member declared as Object, the value has to carry its own type.
    bool primitive = layout.typed && member.type.binaryType == BinaryType::Primitive;
    if (layout.typed) entry["type"] = TypeJson(member.type);
    entry["value"] = primitive ? Plain(object.values[i]) : Typed(graph, object.values[i]);
    members.push_back(std::move(entry));
  }
  out["members"] = std::move(members);
  return out;
}

json ArrayJson(const Graph& graph, const ArrayObject& array) {
  json out = {{"kind", "array"},
              {"shape", ShapeName(array.shape)},
              {"element", TypeJson(array.element)},
              {"lengths", array.lengths}};
  if (!array.lowerBounds.empty()) out["lowerBounds"] = array.lowerBounds;
  bool primitive = array.element.binaryType == BinaryType::Primitive;
  json items = json::array();
  // Items are written flat in row-major order, to be read with "lengths": for [2, 3], item 4 is
  // row 1, column 1.
  for (const Value& item : array.items)
    items.push_back(primitive ? Plain(item) : Typed(graph, item));
  out["items"] = std::move(items);
  return out;
}

}  // namespace

// Expects ticks of zero or more, as the divisions round towards zero. Years are counted from March
// 1st so that a leap day falls at a year's end. Tick 0 gives z = 306, doy = 306, mp = 10, hence
// day 1, month 1, year 1.
std::string FormatDateTime(const DateTime& value) {
  int64_t days = value.ticks / kTicksPerDay;
  int64_t rest = value.ticks % kTicksPerDay;
  // Civil date from days since 0001-01-01 (proleptic Gregorian), 400-year cycles.
  int64_t z = days + 306;  // shift the year start to March 1st of year 0
  int64_t era = z / 146097;
  int64_t doe = z - era * 146097;
  // The corrections remove leap days before dividing. Day 1460, a February 29th, gives (1460 - 1)
  // / 365 = 3 and stays in year 3; plain division would give 4.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // From March on, month lengths repeat in groups of five months with 153 days; mp is 0 for March
  // and 11 for February.
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year that began the March before, so they need one more.
  int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  int64_t seconds = rest / kTicksPerSecond;
  char buffer[48];
  // Seven fraction digits are printed even when zero. Local and unspecified times both go without
  // a suffix.
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%07lld%s",
                (long long)year, (long long)month, (long long)day, (long long)(seconds / 3600),
                (long long)(seconds / 60 % 60), (long long)(seconds % 60),
                (long long)(rest % kTicksPerSecond), value.kind == DateTimeKind::Utc ? "Z" : "");
  return buffer;
}

std::string FormatTimeSpan(const TimeSpan& value) {
  bool negative = value.ticks < 0;
  // Negating as unsigned also covers the smallest int64_t, whose positive counterpart doesn't fit
  // the signed type.
  uint64_t ticks = negative ? uint64_t(0) - uint64_t(value.ticks) : uint64_t(value.ticks);
  uint64_t seconds = ticks / kTicksPerSecond, fraction = ticks % kTicksPerSecond;
  uint64_t days = seconds / 86400;
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%s", negative ? "-" : "");
  // `n` is the length so far, and each piece is appended there. 937845000000 ticks are 93784
  // seconds and a half: "1." for the day, then "02:03:04", then ".5000000".
  if (days) n += std::snprintf(buffer + n, sizeof buffer - n, "%llu.", (unsigned long long)days);
  n += std::snprintf(buffer + n, sizeof buffer - n, "%02llu:%02llu:%02llu",
                     (unsigned long long)(seconds / 3600 % 24),
                     (unsigned long long)(seconds / 60 % 60), (unsigned long long)(seconds % 60));
  if (fraction)
    std::snprintf(buffer + n, sizeof buffer - n, ".%07llu", (unsigned long long)fraction);
  return buffer;
}

// With nlohmann::json a negative indent puts everything on one line.
std::string ToJson(const Graph& graph, int indent) {
  json objects = json::array();
  for (size_t i = 0; i < graph.objects.size(); ++i) {
    const Object& object = graph.objects[i];
    json entry;
    if (const auto* c = std::get_if<ClassObject>(&object.body)) {
      entry = ClassJson(graph, *c);
    } else if (const auto* a = object.Array()) {
      entry = ArrayJson(graph, *a);
    } else {
      entry = {{"kind", "string"}, {"text", std::get<StringObject>(object.body).text}};
    }
    // "index" is the number that "ref" entries use; "id" is the stream's own numbering and doesn't
    // match them.
    entry["index"] = i;
    entry["id"] = object.id;
    objects.push_back(std::move(entry));
  }
  json out = {{"root", Typed(graph, graph.root)}, {"objects", std::move(objects)}};
  // Strings were checked as UTF-8 on reading; replace rather than throw for built graphs.
  return out.dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace Engine::Nrbf
