#include "engine/sdl/backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/device/device.h"
#include "engine/sdl/look_check.h"
#include "engine/sdl/painter.h"
#include "engine/sdl/window_fit.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"

namespace Engine {
namespace {

// An item as painted: its digest and the pixels it may touch (when known).
struct Shown {
  std::uint64_t digest = 0;
  SDL_Rect bounds{0, 0, 0, 0};
  bool known = false;
};

// Finds, for each item of the new frame, the same-looking item of the last one (equal digests:
// the same thing in the same place) in the same order; what is left on either side changed.
class Matcher {
 public:
  // Old items by digest, each group in drawing order.
  void Index(const std::vector<Shown>& before) {
    sorted_.clear();
    for (size_t i = 0; i < before.size(); ++i) sorted_.push_back({before[i].digest, i});
    std::sort(sorted_.begin(), sorted_.end());
    taken_.assign(sorted_.size(), false);
    matched_.assign(before.size(), false);
    last_ = -1;
  }
  // The old item that draws what `digest` draws, after the one matched before; false when none
  // does (an item that moved up or down the drawing order counts as changed).
  bool Take(std::uint64_t digest) {
    auto at = std::lower_bound(sorted_.begin(), sorted_.end(), std::pair{digest, size_t(0)});
    for (size_t k = size_t(at - sorted_.begin()); k < sorted_.size(); ++k) {
      if (sorted_[k].first != digest) return false;
      if (taken_[k]) continue;
      if (long(sorted_[k].second) < last_) return false;
      taken_[k] = true;
      matched_[sorted_[k].second] = true;
      last_ = long(sorted_[k].second);
      return true;
    }
    return false;
  }
  bool Matched(size_t old_index) const { return matched_[old_index]; }

 private:
  std::vector<std::pair<std::uint64_t, size_t>> sorted_;
  std::vector<bool> taken_, matched_;
  long last_ = -1;
};

struct State {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // headless target
  SDL_Renderer* renderer = nullptr;
  Painter painter;
  DrawList list;
  std::uint64_t drawn = 0;  // digest of the frame on the target; 0: none yet
  std::uint64_t backdrop = 0;
  std::vector<Shown> shown;       // the items of that frame
  std::vector<Shown> surveyed;    // the items of the frame being drawn
  std::vector<SDL_Rect> regions;  // what it repaints
  Matcher matcher;
  size_t frames_drawn = 0;
  bool readable = false;  // the window's buffer holds the last frame (not yet presented)
  bool accelerated = false;
  bool started = false;
  bool screen_saved = false;  // the screen's size before the start, given back at the stop
  int screen_width = 0, screen_height = 0;
  WindowSize wish;       // the layout's size, whose aspect a resized window keeps
  SDL_Rect area{};       // where a window draws the layout; bars around it
  int fresh_frames = 0;  // frames drawn anew after a resize (the buffers follow a frame late)
  Event<void()>::Id pump_id = 0, draw_id = 0;
};

State& S() {
  static State state;
  return state;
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
    case SDLK_KP_1:
    case SDLK_KP_2:
    case SDLK_KP_3:
    case SDLK_KP_4:
    case SDLK_KP_5:
    case SDLK_KP_6:
    case SDLK_KP_7:
    case SDLK_KP_8:
    case SDLK_KP_9:
      // The number pad picks numbered choices like the row of digits.
      return std::string(1, char('1' + (key - SDLK_KP_1)));
    default:
      return SDL_GetKeyName(key);
  }
}

// The layout takes the largest area of its own aspect the window holds, at its own pixels (the
// renderer's logical size, scale 1): the renderer centres it and gives pointer positions in it.
void FollowWindowSize(int width, int height) {
  auto& s = S();
  const GameArea fit = FitGameArea(s.wish, {width, height});
  s.area = {fit.x, fit.y, fit.width, fit.height};
  Screen::width = fit.width;
  Screen::height = fit.height;
  if (s.renderer) SDL_RenderSetLogicalSize(s.renderer, fit.width, fit.height);
  s.fresh_frames = 3;
}

// A window's bars around the layout's area show the background (its buffer is undefined after a
// resize or a present).
void FrameTheArea() {
  auto& s = S();
  if (s.window) s.painter.ClearTarget(s.list);
}

// The size of the frame drawn: the layout's area in a window, the surface headless.
void FrameSize(int& width, int& height) {
  auto& s = S();
  if (s.window) {
    width = s.area.w;
    height = s.area.h;
  } else {
    SDL_GetRendererOutputSize(s.renderer, &width, &height);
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
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          FollowWindowSize(e.window.data1, e.window.data2);
        // What the window showed may be gone (uncovered, restored, moved between screens).
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          RequestRedraw();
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

// Each item's digest and the pixels it may touch, into `items` (kept between frames).
void Survey(const DrawList& list, std::vector<Shown>& items) {
  items.resize(list.items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].digest = ItemDigest(list.items[i]);
    items[i].known = S().painter.Bounds(list.items[i], items[i].bounds);
  }
}

int Area(const SDL_Rect& r) {
  return r.w * r.h;
}

// The area a rectangle around `a` and `b` has beyond theirs.
int Waste(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect both, common;
  SDL_UnionRect(&a, &b, &both);
  int shared = SDL_IntersectRect(&a, &b, &common) ? Area(common) : 0;
  return Area(both) - (Area(a) + Area(b) - shared);
}

// Joins a damaged rectangle to the regions to repaint: with every region it meets or lies near
// (one rectangle around them wastes little), so that few regions are painted, each once.
void AddRegion(std::vector<SDL_Rect>& regions, SDL_Rect r) {
  constexpr int kSlack = 64 * 64;  // pixels painted more rather than one more region
  constexpr size_t kMostRegions = 32;
  for (size_t i = 0; i < regions.size();) {
    if (Waste(regions[i], r) > kSlack) {
      ++i;
      continue;
    }
    SDL_UnionRect(&regions[i], &r, &r);
    regions.erase(regions.begin() + long(i));
    i = 0;  // the grown rectangle may now be near one already passed
  }
  regions.push_back(r);
  if (regions.size() <= kMostRegions) return;
  // Too many: the two that waste least together become one.
  size_t a = 0, b = 1;
  for (size_t i = 0; i < regions.size(); ++i)
    for (size_t j = i + 1; j < regions.size(); ++j)
      if (Waste(regions[i], regions[j]) < Waste(regions[a], regions[b])) a = i, b = j;
  SDL_Rect joined;
  SDL_UnionRect(&regions[a], &regions[b], &joined);
  regions.erase(regions.begin() + long(b));
  regions.erase(regions.begin() + long(a));
  AddRegion(regions, joined);
}

// The pixels where two frames differ, as a few rectangles: where the items that changed, came
// or went were and are. Items matched between the frames look the same and keep their order, so
// every other pixel shows the same items in the same order. False when that is not known (a
// caret or a mesh changed).
bool Damage(const std::vector<Shown>& before, const std::vector<Shown>& now, Matcher& matcher,
            std::vector<SDL_Rect>& regions) {
  regions.clear();
  matcher.Index(before);
  const SDL_Rect screen{0, 0, Screen::width, Screen::height};
  auto damage = [&](const Shown& item) {
    if (!item.known) return false;
    SDL_Rect seen;
    if (SDL_IntersectRect(&item.bounds, &screen, &seen)) AddRegion(regions, seen);
    return true;
  };
  for (const Shown& item : now)
    if (!matcher.Take(item.digest) && !damage(item)) return false;
  for (size_t i = 0; i < before.size(); ++i)
    if (!matcher.Matched(i) && !damage(before[i])) return false;
  return true;
}

// Draws the frame only when something visible changed: an unchanged frame is already on the
// target (the surface headless, the last presented buffer in a window). Headless, a change
// repaints only the pixels around the changed items; a window's buffer is undefined once
// presented, so a window repaints in full.
void Draw() {
  auto& s = S();
  if (!s.renderer) return;
  s.list.Build();
  const std::uint64_t digest = s.list.Digest();
  bool asked = TakeRedrawRequest();
  if (s.fresh_frames > 0) {
    --s.fresh_frames;
    asked = true;
  }
  if (!asked && digest == s.drawn && s.drawn != 0) return;
  Survey(s.list, s.surveyed);
  const std::uint64_t backdrop = s.list.BackdropDigest();
  const bool partial = !asked && s.surface && s.drawn != 0 && backdrop == s.backdrop &&
                       Damage(s.shown, s.surveyed, s.matcher, s.regions);
  FrameTheArea();
  if (!partial)
    s.painter.Paint(s.list);
  else if (!s.regions.empty())
    s.painter.Paint(s.list, &s.regions);
  s.shown.swap(s.surveyed);
  s.backdrop = backdrop;
  s.drawn = digest;
  ++s.frames_drawn;
  if (s.window) SDL_RenderPresent(s.renderer);
  s.readable = false;
}

// The icon the desktop shows for the window; a missing one only costs the picture.
void SetWindowIcon(SDL_Window* window, const std::string& icon) {
  if (icon.empty()) return;
  const std::string file = Resources::Resolve(icon, {"", ".png"}).string();
  SDL_Surface* picture = file.empty() ? nullptr : IMG_Load(file.c_str());
  if (!picture) {
    LogWarning("The window icon could not be loaded", icon);
    return;
  }
  SDL_SetWindowIcon(window, picture);
  SDL_FreeSurface(picture);
}

// A window's buffer is undefined once presented: the frame is drawn again, unpresented, to be
// read. The list is built anew, as objects of the last one may be gone since.
void RepaintForReading() {
  auto& s = S();
  if (!s.window || s.drawn == 0 || s.readable) return;
  s.list.Build();
  FrameTheArea();
  s.painter.Paint(s.list);
  s.readable = true;
}

// The window's size on `display`: the wish shrunk to its usable area less the window's frame
// (`window` may be none: no frame known yet), keeping the layout's aspect ratio.
WindowSize FitOnDisplay(int display, SDL_Window* window, WindowSize wish) {
  SDL_Rect usable;
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return wish;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (window) SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);  // 0 if unknown
  return FitWindow(wish, {usable.w - left - right, usable.h - top - bottom});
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
  s.screen_saved = true;
  s.screen_width = Screen::width;
  s.screen_height = Screen::height;
  Screen::width = options.width;
  Screen::height = options.height;
  if (options.headless) {
    // The window surface's own format: blending then rounds the same way in both.
    s.surface = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32,
                                               SDL_PIXELFORMAT_RGB888);
    s.renderer = s.surface ? SDL_CreateSoftwareRenderer(s.surface) : nullptr;
  } else {
    const std::string& title = options.title.empty() ? Application::name : options.title;
    const WindowSize wish{options.width, options.height};
    const WindowSize fit = FitOnDisplay(0, nullptr, wish);  // a centred window opens on the first
    s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                fit.width, fit.height,
                                // Window points are pixels: no high-density scaling, so
                                // pointer positions and the frame agree.
                                SDL_WINDOW_RESIZABLE);
    if (s.window) {
      // Its frame, known now, takes room too.
      const WindowSize framed = FitOnDisplay(SDL_GetWindowDisplayIndex(s.window), s.window, fit);
      if (framed.width != fit.width || framed.height != fit.height) {
        SDL_SetWindowSize(s.window, framed.width, framed.height);
        SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      }
      SetWindowIcon(s.window, options.icon);
      // The machine's accelerated renderer where there is one (its pixels match the software
      // renderer's within rounding, tested); the software one otherwise.
      if (options.accelerated)
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED);
      s.accelerated = s.renderer != nullptr;
      if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
      s.wish = wish;
      int width = 0, height = 0;
      SDL_GetWindowSize(s.window, &width, &height);
      FollowWindowSize(width, height);
      SDL_StartTextInput();
      Device::fullscreenHandler = [](bool on) {
        if (S().window) SDL_SetWindowFullscreen(S().window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      };
    }
  }
  if (!s.renderer) {
    error = std::string("No renderer: ") + SDL_GetError();
    Stop();
    return false;
  }
  s.painter.SetRenderer(s.renderer);
  if (!s.painter.texts().fonts().FindDefault())
    LogWarning("The DejaVu font was not found; texts are not drawn");
  TextMeasure::measure = [](const Text& text, float wrap) {
    return S().painter.texts().Measure(text, wrap);
  };
  s.pump_id = Loop::onPump += Pump;
  s.draw_id = Loop::onDraw += Draw;
  s.started = true;
  return true;
}

void SdlBackend::Stop() {
  auto& s = S();
  Device::fullscreenHandler = nullptr;
  if (s.started) {
    Loop::onPump -= s.pump_id;
    Loop::onDraw -= s.draw_id;
  }
  TextMeasure::measure = nullptr;
  s.painter.Clear();
  s.painter.SetRenderer(nullptr);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.surface) SDL_FreeSurface(s.surface);
  if (s.window) SDL_DestroyWindow(s.window);
  s.renderer = nullptr;
  s.surface = nullptr;
  s.window = nullptr;
  s.area = {};
  s.drawn = 0;
  s.shown.clear();
  s.accelerated = false;
  if (s.started) {
    TTF_Quit();
    SDL_Quit();
  }
  // What runs after a stopped back-end lays out for the screen there was before.
  if (std::exchange(s.screen_saved, false)) {
    Screen::width = s.screen_width;
    Screen::height = s.screen_height;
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
    RepaintForReading();
    int w = 0, h = 0;
    FrameSize(w, h);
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

namespace Engine {

bool SdlBackend::ReviewLook(std::vector<std::string>& faults, std::string& error) {
  auto& s = S();
  if (!s.renderer) {
    error = "nothing is drawn";
    return false;
  }
  RepaintForReading();
  int w = 0, h = 0;
  FrameSize(w, h);
  std::vector<Uint32> frame(size_t(w) * size_t(h));
  if (SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, frame.data(), w * 4) != 0) {
    error = std::string("could not read the frame: ") + SDL_GetError();
    return false;
  }
  // The most opaque image drawn later over the whole of a text: a panel hides it (not read), a
  // dimming veil (a prompt over its page) dims it on purpose.
  auto cover = [&](size_t index, const SDL_Rect& r) {
    float most = 0;
    for (size_t k = index + 1; k < s.list.items.size(); ++k) {
      const DrawItem& above = s.list.items[k];
      if (above.kind != DrawItem::Kind::Image || above.color.a < 0.3f) continue;
      if (above.box.x <= r.x && above.box.y <= r.y && above.box.x + above.box.width >= r.x + r.w &&
          above.box.y + above.box.height >= r.y + r.h)
        most = std::max(most, above.color.a);
    }
    return most;
  };
  // An opaque panel drawn later across the whole width (or height) of a text hides that band of
  // it (a waiting message's box over a long option, a detail window over the stats behind it):
  // the larger part left on either side is read.
  auto trim = [&](size_t index, SDL_Rect r) {
    // Keeps the larger of [start, from) and [to, start + length) on one axis.
    auto cut = [](int& start, int& length, int from, int to) {
      const int before = std::max(0, from - start), after = std::max(0, start + length - to);
      if (before >= after) {
        length = before;
      } else {
        start = to;
        length = after;
      }
    };
    for (size_t k = index + 1; k < s.list.items.size() && r.w > 0 && r.h > 0; ++k) {
      const DrawItem& above = s.list.items[k];
      if (above.kind != DrawItem::Kind::Image || above.color.a < 0.9f) continue;
      const int left = int(above.box.x), right = int(above.box.x + above.box.width);
      const int top = int(above.box.y), bottom = int(above.box.y + above.box.height);
      if (right <= r.x || left >= r.x + r.w || bottom <= r.y || top >= r.y + r.h) continue;
      if (left <= r.x && right >= r.x + r.w)
        cut(r.y, r.h, top, bottom);
      else if (top <= r.y && bottom >= r.y + r.h)
        cut(r.x, r.w, left, right);
    }
    return r;
  };
  std::vector<ShownText> texts;
  for (size_t index = 0; index < s.list.items.size(); ++index) {
    const DrawItem& item = s.list.items[index];
    if (item.kind != DrawItem::Kind::Text || item.color.a < 0.05f) continue;
    std::string plain = item.text->PlainText();
    if (plain.find_first_not_of(" \n\t") == std::string::npos) continue;
    Rect whole{0, 0, item.box.width, item.box.height};
    const RenderedText* shown = s.painter.texts().Get(
        *item.text, item.color, {item.box.width, item.box.height}, whole, item.shadow != nullptr);
    if (!shown) continue;
    SDL_Rect at{int(item.box.x + shown->offset.x), int(item.box.y + shown->offset.y), shown->width,
                shown->height};
    SDL_Rect room{0, 0, w, h};
    if (item.clipped)
      room = {int(item.clip.x), int(item.clip.y), int(item.clip.width), int(item.clip.height)};
    SDL_Rect screen{0, 0, w, h}, visible;
    if (!SDL_IntersectRect(&at, &room, &visible) || !SDL_IntersectRect(&visible, &screen, &visible))
      continue;
    visible = trim(index, visible);
    if (visible.w <= 0 || visible.h <= 0) continue;
    const float covering = cover(index, visible);
    if (covering >= 0.9f) continue;
    bool bold = item.text->fontStyle == Text::FontStyle::Bold ||
                item.text->fontStyle == Text::FontStyle::BoldAndItalic;
    bool large = shown->fontPixels >= 24 || (bold && shown->fontPixels >= 19);
    // A shadow's few pixels aside.
    constexpr float kSlack = 3;
    const bool overflows = shown->offset.x < -kSlack || shown->offset.y < -kSlack ||
                           shown->offset.x + float(shown->width) > item.box.width + kSlack ||
                           shown->offset.y + float(shown->height) > item.box.height + kSlack;
    texts.push_back({plain, visible.x, visible.y, visible.w, visible.h, item.color, large,
                     covering > 0, overflows});
  }
  faults = Engine::ReviewLook(texts, [&](int x, int y) {
    Uint32 p = frame[size_t(y) * size_t(w) + size_t(x)];
    unsigned char c[4];
    std::memcpy(c, &p, 4);
    return Color{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1};
  });
  return true;
}

bool SdlBackend::PixelAt(int x, int y, unsigned char rgba[4]) {
  auto& s = S();
  if (!s.renderer) return false;
  if (!s.surface) RepaintForReading();
  SDL_Rect one{x, y, 1, 1};
  Uint32 pixel = 0;
  if (SDL_RenderReadPixels(s.renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4) != 0) return false;
  std::memcpy(rgba, &pixel, 4);
  return true;
}

size_t SdlBackend::TextRenders() {
  return S().painter.texts().rendersDone();
}

size_t SdlBackend::FramesDrawn() {
  return S().frames_drawn;
}

bool SdlBackend::Accelerated() {
  return S().accelerated;
}

size_t SdlBackend::TextBitmapPixels() {
  return S().painter.texts().BitmapPixels();
}

}  // namespace Engine
