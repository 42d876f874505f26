#pragma once
// Scripted conversations: a dialogue is a list of sentences, each spoken by a named character,
// shown one after another in a window that types each sentence out; and a typewriter effect
// for any text.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "corvix/console_commands.h"
#include "corvix/timers.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Corvix {

struct DialogueSentence {
  std::string name = "-";  // the speaker; "-" for none
  std::string sentence;

  DialogueSentence() = default;
  DialogueSentence(std::string text) : sentence(std::move(text)) {}  // NOLINT: a plain line
  DialogueSentence(std::string speaker, std::string text)
      : name(std::move(speaker)), sentence(std::move(text)) {}
  operator const std::string&() const { return sentence; }  // NOLINT
  bool operator==(const DialogueSentence&) const = default;
};

class DialogueManager;

struct Dialogue {
  std::vector<DialogueSentence> sentences;

  // Lines "@Name@sentence" name their speaker; any other non-blank line is a sentence without
  // speaker. A line with one "@" only is taken whole as a plain sentence.
  static Dialogue Text2Dialog(std::string_view text);
  static void Init() {}

  // The open windows, in opening order.
  static const std::vector<DialogueManager*>& Instances();
  static DialogueManager* Instance();
  static bool IsOpen() { return !Instances().empty(); }
  static bool IsClosed() { return Instances().empty(); }

  // Window templates: prefab paths by name; the first registered is the default.
  static void RegisterTemplate(const std::string& name, const std::string& prefab);
  static void ClearTemplates();
  // Builds a window from the named template (the first when none matches) and sets it up.
  // Null when there is no template or it cannot be built.
  static DialogueManager* Start(const Dialogue& dialogue, std::function<void()> callback,
                                const std::string& templateName = "",
                                const std::string& objectName = "Dialogue Window");
  static DialogueManager* StartWith(const std::string& prefab, const Dialogue& dialogue,
                                    std::function<void()> callback,
                                    const std::string& objectName = "Dialogue Window");
};

// Shows only the first `count` visible characters of a rich text; tags are never cut and stay
// in place, so the markup of the shown part remains balanced.
std::string RevealRichText(std::string_view text, size_t count);
size_t VisibleLength(std::string_view text);

class DialogueManager : public Engine::Behaviour<DialogueManager> {
 public:
  Engine::Ref<Engine::Text> nameText;
  Engine::Ref<Engine::Text> sentenceText;
  Engine::Ref<Engine::Button> nextButton;
  std::string typingSound;  // a clip path; empty for none
  bool pause = false;
  bool canSkip = true;
  float typingSpeed = 0.1f;  // seconds per character
  Dialogue sentences;
  CommandParser parser{ConsoleCommands::Type()};

  std::string_view TypeName() const override { return "DialogueManager"; }
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void Setup(const Dialogue& dialogue, std::function<void()> callback);
  void DisplayNextSentence();
  void EndDialogue();
  bool SkipScene();
  void Focus();
  // Holds until the window no longer exists (for Engine::Until).
  std::function<bool()> Wait();

  size_t Remaining() const { return queue_.size() - next_; }
  bool Typing() const { return typing_.IsPlaying() && !current_.empty(); }
  bool Ended() const { return ended_; }

  DialogueManager() = default;
  DialogueManager(const DialogueManager& o);

 private:
  Engine::Routine CloseAfter(float seconds);

  std::vector<DialogueSentence> queue_;
  size_t next_ = 0;
  std::string current_;
  Timer typing_;
  std::function<void()> callback_;
  bool ended_ = false;
  bool registered_ = false;
};

class TeleType : public Engine::Behaviour<TeleType> {
 public:
  float revealSpeed = 50;  // characters per second
  bool Finished = false;
  Engine::Ref<Engine::Text> text;  // the text element; its own object's when not set

  std::string_view TypeName() const override { return "TeleType"; }
  void Awake() override;
  void Update() override;

  // Hides the text and types it out again; the returned condition holds once all is shown.
  // Without a text element it logs an error and finishes at once.
  std::function<bool()> Type(std::function<void()> callback = {});
  size_t Visible() const { return visible_; }

  TeleType() = default;
  TeleType(const TeleType& o)
      : Engine::Behaviour<TeleType>(o), revealSpeed(o.revealSpeed), text(o.text) {}

 private:
  void Finish();

  std::string whole_;
  size_t visible_ = 0;
  size_t total_ = 0;
  Timer reveal_;
  std::function<void()> callback_;
};

class DialogueTrigger : public Engine::Behaviour<DialogueTrigger> {
 public:
  enum class DialogueType { Stored = 0, Local = 1, TextAsset = 2, String = 3 };
  int type = static_cast<int>(DialogueType::Local);
  const Dialogue* stored = nullptr;  // a dialogue kept elsewhere
  std::vector<std::string> local;    // lines in the text format, edited in place
  std::string file;                  // a resource path of a text file
  std::string text;
  std::function<void()> callback;

  std::string_view TypeName() const override { return "DialogueTrigger"; }
  Corvix::Dialogue GetDialogue() const;
  DialogueManager* Trigger();
};

void RegisterDialogueComponents();

}  // namespace Corvix
