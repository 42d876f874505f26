#include "engine/sdl/backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "engine/ui/widgets.h"

namespace Engine {
namespace {

struct State {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // headless target
  SDL_Renderer* renderer = nullptr;
  std::map<int, TTF_Font*> fonts;  // by pixel size
  std::string font_path;
  bool started = false;
  Event<void()>::Id pump_id = 0, draw_id = 0;
};

State& S() {
  static State state;
  return state;
}

const char* kFontCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};

std::string FindFont() {
  for (const char* path : kFontCandidates)
    if (SDL_RWops* f = SDL_RWFromFile(path, "rb")) {
      SDL_RWclose(f);
      return path;
    }
  return {};
}

TTF_Font* Font(int size) {
  auto& s = S();
  size = std::clamp(size, 4, 200);
  if (auto it = s.fonts.find(size); it != s.fonts.end()) return it->second;
  TTF_Font* font = s.font_path.empty() ? nullptr : TTF_OpenFont(s.font_path.c_str(), size);
  s.fonts[size] = font;
  return font;
}

std::string KeyName(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return "Shift";
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return "Control";
    case SDLK_KP_ENTER:
      return "Return";
    default:
      return SDL_GetKeyName(key);
  }
}

void Pump() {
  auto& s = S();
  if (!s.window) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        Loop::Quit(0);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          Screen::width = e.window.data1;
          Screen::height = e.window.data2;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
          Input::FeedPointer(
              {e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up,
               {float(e.button.x), float(e.button.y)}});
        break;
      case SDL_MOUSEMOTION:
        Input::FeedPointer({PointerEvent::Kind::Move, {float(e.motion.x), float(e.motion.y)}});
        break;
      case SDL_MOUSEWHEEL:
        Input::FeedPointer({PointerEvent::Kind::Wheel, Input::pointerPosition(), float(e.wheel.y)});
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat) Input::FeedKey(KeyName(e.key.keysym.sym), true);
        break;
      case SDL_KEYUP:
        Input::FeedKey(KeyName(e.key.keysym.sym), false);
        break;
      case SDL_TEXTINPUT:
        Input::FeedText(e.text.text);
        break;
      default:
        break;
    }
  }
}

// The opacity that canvas groups above an object give it.
float GroupAlpha(const GameObject& object) {
  float alpha = 1;
  for (const GameObject* o = &object; o; o = o->parent()) {
    auto* group = o->GetComponent<CanvasGroup>();
    if (!group || !group->isActiveAndEnabled()) continue;
    alpha *= group->alpha;
    if (group->ignoreParentGroups) break;
  }
  return alpha;
}

Uint8 Channel(float v) {
  return Uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void DrawText(SDL_Renderer* r, const Text& text, const SDL_FRect& box, float alpha) {
  std::string shown = text.PlainText();
  if (shown.empty()) return;
  TTF_Font* font = Font(int(float(text.fontSize) * Screen::scaleFactor()));
  if (!font) return;
  SDL_Color color{Channel(text.color.r), Channel(text.color.g), Channel(text.color.b),
                  Channel(text.color.a * alpha)};
  SDL_Surface* surface =
      TTF_RenderUTF8_Blended_Wrapped(font, shown.c_str(), color, Uint32(std::max(1.0f, box.w)));
  if (!surface) return;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(r, surface);
  float w = float(surface->w), h = float(surface->h);
  SDL_FreeSurface(surface);
  if (!texture) return;
  SDL_SetTextureAlphaMod(texture, color.a);
  const std::string& a = text.alignment;
  float x = a.ends_with("Left")    ? box.x
            : a.ends_with("Right") ? box.x + box.w - w
                                   : box.x + (box.w - w) / 2;
  float y = a.starts_with("Upper")   ? box.y
            : a.starts_with("Lower") ? box.y + box.h - h
                                     : box.y + (box.h - h) / 2;
  SDL_FRect target{x, y, w, h};
  SDL_RenderCopyF(r, texture, nullptr, &target);
  SDL_DestroyTexture(texture);
}

void Draw() {
  auto& s = S();
  SDL_Renderer* r = s.renderer;
  if (!r) return;
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r, 24, 28, 48, 255);
  SDL_RenderClear(r);
  EventSystem::ForEachInDrawOrder([r](GameObject& o) {
    RectTransform* rect = o.rectTransform();
    if (!rect) return;
    Rect box = rect->ScreenRect();
    SDL_FRect area{box.x, box.y, box.width, box.height};
    float alpha = GroupAlpha(o);
    for (auto& c : o.components()) {
      if (!c->enabled()) continue;
      if (auto* image = dynamic_cast<Image*>(c.get())) {
        const Color& k = image->color;
        SDL_SetRenderDrawColor(r, Channel(k.r), Channel(k.g), Channel(k.b), Channel(k.a * alpha));
        SDL_RenderFillRectF(r, &area);
      } else if (auto* text = dynamic_cast<Text*>(c.get())) {
        DrawText(r, *text, area, alpha);
      }
    }
  });
  if (s.window) SDL_RenderPresent(r);
}

}  // namespace

bool SdlBackend::Start(const Options& options, std::string& error) {
  auto& s = S();
  if (s.started) return true;
  Uint32 systems = options.headless ? 0 : SDL_INIT_VIDEO;
  if (SDL_Init(systems) != 0 || TTF_Init() != 0) {
    error = std::string("SDL could not start: ") + SDL_GetError();
    return false;
  }
  Screen::width = options.width;
  Screen::height = options.height;
  if (options.headless) {
    s.surface = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32,
                                               SDL_PIXELFORMAT_RGBA32);
    s.renderer = s.surface ? SDL_CreateSoftwareRenderer(s.surface) : nullptr;
  } else {
    s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (s.window) {
      s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_PRESENTVSYNC);
      if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
      SDL_StartTextInput();
    }
  }
  if (!s.renderer) {
    error = std::string("No renderer: ") + SDL_GetError();
    Stop();
    return false;
  }
  s.font_path = FindFont();
  if (s.font_path.empty()) LogWarning("The DejaVu font was not found; texts are not drawn");
  s.pump_id = Loop::onPump += Pump;
  s.draw_id = Loop::onDraw += Draw;
  s.started = true;
  return true;
}

void SdlBackend::Stop() {
  auto& s = S();
  if (s.started) {
    Loop::onPump -= s.pump_id;
    Loop::onDraw -= s.draw_id;
  }
  for (auto& [size, font] : s.fonts)
    if (font) TTF_CloseFont(font);
  s.fonts.clear();
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.surface) SDL_FreeSurface(s.surface);
  if (s.window) SDL_DestroyWindow(s.window);
  s.renderer = nullptr;
  s.surface = nullptr;
  s.window = nullptr;
  if (s.started) {
    TTF_Quit();
    SDL_Quit();
  }
  s.started = false;
}

bool SdlBackend::Screenshot(const std::string& file, std::string& error) {
  auto& s = S();
  if (!s.renderer) {
    error = "nothing is drawn";
    return false;
  }
  SDL_Surface* shot = s.surface;
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> owned(nullptr, SDL_FreeSurface);
  if (!shot) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(s.renderer, &w, &h);
    owned.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!owned || SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, owned->pixels,
                                       owned->pitch) != 0) {
      error = std::string("could not read the frame: ") + SDL_GetError();
      return false;
    }
    shot = owned.get();
  }
  if (IMG_SavePNG(shot, file.c_str()) != 0) {
    error = std::string("could not write ") + file + ": " + IMG_GetError();
    return false;
  }
  return true;
}

}  // namespace Engine
