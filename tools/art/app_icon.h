#pragma once
// The game's icon: a wizard's hat with a star on a rounded square, drawn from one description as
// PNG at every size of the desktop's hicolor theme, as one SVG, and as the window's icon.

#include <string>

namespace Art {

// The icon's name in the desktop's icon theme (the desktop file and the metainfo name it).
inline constexpr const char* kAppIconName = "org.zelkora.Zelkora";
inline constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};

// Writes ICONS/hicolor/NxN/apps/<name>.png for each size and
// ICONS/hicolor/scalable/apps/<name>.svg.
bool MakeAppIcons(const std::string& icons);
// Writes ASSETS/icon.png, the window's icon.
bool MakeWindowIcon(const std::string& assets);

}  // namespace Art
