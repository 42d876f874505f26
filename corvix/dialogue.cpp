/*
 * Parses conversation text into sentences, opens a window from a registered prefab and types the
 * sentences out one by one, with a separate typewriter effect for a single text element. A trigger
 * picks its source and calls Start, which builds the window and hands it the sentences through
 * Setup. Each sentence restarts a timer whose progress decides how much text shows. Awake must run
 * before Setup, because it installs that timer. The open windows and the templates are lists
 * shared by the whole program.
 */
#include "corvix/dialogue.h"

#include <algorithm>

#include "corvix/audio.h"
#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/ui/effects.h"
#include "engine/ui/event_system.h"

namespace Corvix {

namespace {

// The pointers do not own their windows: Awake adds one and OnDestroy takes it out, so Instance
// yields the window that has been open longest.
std::vector<DialogueManager*>& OpenWindows() {
  static std::vector<DialogueManager*> windows;
  return windows;
}

std::vector<std::pair<std::string, std::string>>& Templates() {
  static std::vector<std::pair<std::string, std::string>> templates;
  return templates;
}

bool Blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
  });
}

// Bytes of the UTF-8 character starting at `text[i]`.
size_t CharLength(std::string_view text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  // The lead byte gives the length: 0xC3 means 2, 0xE2 means 3, 0xF0 means 4. A stray continuation
  // byte counts as 1, so callers' loops keep advancing, and the cap below stops a truncated
  // character from reaching past the end.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  return std::min(n, text.size() - i);
}

// A rich-text tag at `i`: its length, or 0 when the '<' is a plain character.
size_t TagLength(std::string_view text, size_t i) {
  if (text[i] != '<') return 0;
  size_t close = text.find('>', i);
  // An unclosed '<' and an empty "<>" are plain text. Anything else up to the next '>' is taken as
  // a tag, whatever its name.
  if (close == std::string_view::npos || close == i + 1) return 0;
  return close - i + 1;
}

}  // namespace

Dialogue Dialogue::Text2Dialog(std::string_view text) {
  Dialogue dialogue;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    // Going one past the size ends the loop after the last line; a final newline only yields an
    // empty line, which is skipped.
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // This also drops empty lines, which front() below relies on.
    if (Blank(line)) continue;
    // For "@Ann@Hello" the second '@' is at 4, giving the name "Ann" and the sentence "Hello".
    size_t second = line.front() == '@' ? line.find('@', 1) : std::string_view::npos;
    if (second == std::string_view::npos)
      dialogue.sentences.emplace_back(std::string(line));
    else
      dialogue.sentences.emplace_back(std::string(line.substr(1, second - 1)),
                                      std::string(line.substr(second + 1)));
  }
  return dialogue;
}

const std::vector<DialogueManager*>& Dialogue::Instances() {
  return OpenWindows();
}

DialogueManager* Dialogue::Instance() {
  return OpenWindows().empty() ? nullptr : OpenWindows().front();
}

void Dialogue::RegisterTemplate(const std::string& name, const std::string& prefab) {
  for (auto& [n, p] : Templates())
    if (n == name) {
      // Replacing the path in place keeps the entry's position, so the default template stays the
      // default.
      p = prefab;
      return;
    }
  Templates().emplace_back(name, prefab);
}

void Dialogue::ClearTemplates() {
  Templates().clear();
}

DialogueManager* Dialogue::Start(const Dialogue& dialogue, std::function<void()> callback,
                                 const std::string& templateName, const std::string& objectName) {
  if (Templates().empty()) {
    Engine::LogError("Dialogue: no window template registered");
    return nullptr;
  }
  std::string prefab = Templates().front().second;
  for (const auto& [n, p] : Templates())
    if (n == templateName) prefab = p;
  return StartWith(prefab, dialogue, std::move(callback), objectName);
}

// On a null return the callback has not been called. With an empty dialogue it runs inside Setup,
// before the caller receives the window.
DialogueManager* Dialogue::StartWith(const std::string& prefab, const Dialogue& dialogue,
                                     std::function<void()> callback,
                                     const std::string& objectName) {
  Engine::GameObject* window = Engine::Layouts::Instantiate(prefab);
  if (!window) return nullptr;
  window->SetName(objectName);
  auto* manager = window->GetComponent<DialogueManager>();
  if (!manager) {
    Engine::LogError("Dialogue: the template " + prefab + " has no DialogueManager");
    Engine::Destroy(window);
    return nullptr;
  }
  manager->Setup(dialogue, std::move(callback));
  return manager;
}

// Walks the text exactly as RevealRichText does; both must agree on what counts as a character, or
// typing would stop short or finish early.
size_t VisibleLength(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size();) {
    if (size_t tag = TagLength(text, i)) {
      i += tag;
      continue;
    }
    i += CharLength(text, i);
    count++;
  }
  return count;
}

// With a count of 1, "<b>Hi</b>" becomes "<b>H</b>". A count beyond the visible length returns the
// whole text.
std::string RevealRichText(std::string_view text, size_t count) {
  std::string out;
  size_t shown = 0;
  for (size_t i = 0; i < text.size();) {
    if (size_t tag = TagLength(text, i)) {
      out.append(text.substr(i, tag));  // tags past the cut still close what was opened
      i += tag;
      continue;
    }
    size_t n = CharLength(text, i);
    if (shown < count) out.append(text.substr(i, n));
    shown++;
    i += n;
  }
  return out;
}

// Copies the configured fields only. The timer's functions capture the source's `this`, and the
// queue, callback and registration belong to one window, so a copy starts without them and needs
// its own Awake.
DialogueManager::DialogueManager(const DialogueManager& o)
    : Engine::Behaviour<DialogueManager>(o),
      nameText(o.nameText),
      sentenceText(o.sentenceText),
      nextButton(o.nextButton),
      typingSound(o.typingSound),
      pause(o.pause),
      canSkip(o.canSkip),
      typingSpeed(o.typingSpeed),
      sentences(o.sentences) {}

void DialogueManager::Awake() {
  OpenWindows().push_back(this);
  registered_ = true;
  if (nextButton) nextButton->onClick += [this] { DisplayNextSentence(); };
  // The next button comes back only when the timer completes; DisplayNextSentence hides it.
  typing_ = Timer(false, [this] {
    if (nextButton) nextButton->gameObject()->SetActive(true);
  });
  typing_.timeLimit = [this] {
    // Twenty visible characters at 0.1 seconds each take 2 seconds; a negative speed counts as
    // zero.
    return static_cast<float>(VisibleLength(current_)) * std::max(0.0f, typingSpeed);
  };
  typing_.onUpdate = [this](float progress) {
    if (!sentenceText) return;
    auto total = static_cast<float>(VisibleLength(current_));
    sentenceText->text = RevealRichText(current_, static_cast<size_t>(progress * total));
  };
  typing_._triggered = true;  // nothing to type before the first sentence
}

void DialogueManager::Update() {
  if (!pause) typing_.Update();
}

void DialogueManager::OnDestroy() {
  // A window whose Awake has not run was not listed, so there is nothing to remove.
  if (!registered_) return;
  auto& open = OpenWindows();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  registered_ = false;
}

// New sentences are appended to the queue, so a second call keeps those still waiting, but it
// replaces the callback and moves on to the next sentence at once.
void DialogueManager::Setup(const Dialogue& dialogue, std::function<void()> callback) {
  callback_ = std::move(callback);
  sentences = dialogue;
  if (auto* animator = GetComponent<Engine::Animator>()) animator->Play("Open");
  queue_.insert(queue_.end(), dialogue.sentences.begin(), dialogue.sentences.end());
  DisplayNextSentence();
}

// Calling this during typing abandons the rest of the current sentence. Once the queue is used up,
// the next call ends the dialogue.
void DialogueManager::DisplayNextSentence() {
  if (ended_) return;
  if (next_ >= queue_.size()) {
    EndDialogue();
    return;
  }
  const DialogueSentence& s = queue_[next_++];
  current_ = s.sentence;
  if (nameText) nameText->text = s.name == "-" ? "" : s.name;
  if (sentenceText) sentenceText->text = "";
  if (nextButton) nextButton->gameObject()->SetActive(false);
  if (!typingSound.empty()) Audio::PlaySFX(Engine::AudioClips::Load(typingSound));
  typing_.Reset();
}

void DialogueManager::EndDialogue() {
  if (ended_) return;  // the close button and the last "next" may both end it
  // Set before the callback runs, so a callback that calls back into this window cannot end it
  // twice. The window still exists and is still listed at that point.
  ended_ = true;
  if (callback_) callback_();
  float length = 0;
  if (auto* animator = GetComponent<Engine::Animator>(); animator && animator->Play("Close"))
    length = animator->currentLength();
  (void)StartRoutine(CloseAfter(length));
}

// With no closing animation the length is 0 and the window is destroyed without waiting.
Engine::Routine DialogueManager::CloseAfter(float seconds) {
  if (seconds > 0) co_await Engine::Seconds(seconds);
  Engine::Destroy(gameObject());
}

bool DialogueManager::SkipScene() {
  if (!canSkip) return false;
  EndDialogue();
  return true;
}

void DialogueManager::Focus() {
  if (nextButton) Engine::EventSystem::SetFocus(nextButton.get());
}

// The condition holds a Ref instead of `this`, since it is meant to be asked after the window is
// gone.
std::function<bool()> DialogueManager::Wait() {
  Engine::Ref<DialogueManager> self(this);
  return [self] { return !self; };
}

void TeleType::Awake() {
  if (!text) text = GetComponent<Engine::Text>();
  reveal_ = Timer(false, [this] { Finish(); });
  reveal_.timeLimit = [this] {
    return revealSpeed > 0 ? static_cast<float>(total_) / revealSpeed : 0.0f;
  };
  reveal_.onUpdate = [this](float progress) {
    // The cap keeps the count within the text should progress exceed 1.
    visible_ = std::min(total_, static_cast<size_t>(progress * static_cast<float>(total_)));
    if (text) text->text = RevealRichText(whole_, visible_);
  };
  reveal_._triggered = true;
  Finished = true;
}

void TeleType::Update() {
  reveal_.Update();
}

// Whatever the element holds now becomes the text to type, so set it before calling. Without an
// element the callback runs before this returns.
std::function<bool()> TeleType::Type(std::function<void()> callback) {
  callback_ = std::move(callback);
  Finished = false;
  if (!text) {
    Engine::LogError("TeleType: no text element found on " + gameObject()->name());
    Finish();
  } else {
    whole_ = text->text;
    total_ = VisibleLength(whole_);
    visible_ = 0;
    text->text = RevealRichText(whole_, 0);
    reveal_.Reset();
  }
  Engine::Ref<TeleType> self(this);
  return [self] { return !self || self->Finished; };
}

void TeleType::Finish() {
  visible_ = total_;
  if (text) text->text = whole_;
  Finished = true;
  // Moving the callback out and setting Finished first lets it call Type again: the new callback
  // and the new unfinished state are not overwritten.
  if (auto done = std::move(callback_)) done();
}

// A missing stored dialogue or an unreadable file gives an empty dialogue, whose window ends as
// soon as it is set up.
Dialogue DialogueTrigger::GetDialogue() const {
  switch (static_cast<DialogueType>(type)) {
    case DialogueType::Stored:
      return stored ? *stored : Dialogue{};
    case DialogueType::TextAsset: {
      auto content = Engine::Resources::LoadText(file);
      return content ? Dialogue::Text2Dialog(*content) : Dialogue{};
    }
    case DialogueType::String:
      return Dialogue::Text2Dialog(text);
    // Local lines, and also any type number outside the enum. Each entry is parsed separately and
    // may itself hold several lines.
    default: {
      Dialogue d;
      for (const auto& line : local) {
        auto parsed = Dialogue::Text2Dialog(line);
        d.sentences.insert(d.sentences.end(), parsed.sentences.begin(), parsed.sentences.end());
      }
      return d;
    }
  }
}

// The dialogue is built anew and the callback copied on each call, so one trigger can be used
// repeatedly.
DialogueManager* DialogueTrigger::Trigger() {
  return Dialogue::Start(GetDialogue(), callback, "", "Dialogue Window");
}

}  // namespace Corvix

namespace Corvix {

// The trigger's `stored` and `callback` are not registered as fields, so code has to set them.
void RegisterDialogueComponents() {
  Engine::Registry::Type<DialogueManager>("DialogueManager")
      .Field("nameText", &DialogueManager::nameText)
      .Field("sentenceText", &DialogueManager::sentenceText)
      .Field("nextButton", &DialogueManager::nextButton)
      .Field("typingSound", &DialogueManager::typingSound)
      .Field("pause", &DialogueManager::pause)
      .Field("canSkip", &DialogueManager::canSkip)
      .Field("typingSpeed", &DialogueManager::typingSpeed);
  Engine::Registry::Type<TeleType>("TeleType")
      .Field("revealSpeed", &TeleType::revealSpeed)
      .Field("text", &TeleType::text);
  Engine::Registry::Type<DialogueTrigger>("DialogueTrigger")
      .Field("type", &DialogueTrigger::type)
      .Field("local", &DialogueTrigger::local)
      .Field("file", &DialogueTrigger::file)
      .Field("text", &DialogueTrigger::text);
}

}  // namespace Corvix
