#pragma once
// Shader parameters of a drawn thing ("_Hue", "_Sat", "_Val", ...); each drawn component owns
// its copy, so changing one object's parameters never changes another's.

#include <map>
#include <string>
#include <string_view>

namespace Engine {

struct Material {
  std::string shader;  // e.g. "Avatar/HSV"; empty for the plain sprite shader
  std::map<std::string, float, std::less<>> floats;

  void SetFloat(std::string_view name, float value) { floats[std::string(name)] = value; }
  float GetFloat(std::string_view name, float fallback = 0) const {
    auto it = floats.find(name);
    return it == floats.end() ? fallback : it->second;
  }
  bool HasFloat(std::string_view name) const { return floats.contains(name); }
};

}  // namespace Engine
