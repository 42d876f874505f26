// The "Perfil" scene is a frame and one layout file per page, joined by includes. Built from its
// files it must be the very tree the same scene written as one document gives: same objects in
// the same order, rectangles, components and every field the layout can set, with every
// reference resolved.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "support/game_test.h"

namespace {

using nlohmann::json;

json ReadAsset(const std::string& path) {
  std::ifstream in(Engine::Resources::Root() / (path + ".json"));
  return json::parse(in, nullptr, false);
}

// The scene as one document: every include replaced by its file's text, recursively. Written
// here on its own, so the engine's splicing is checked against a plain reading of the files.
json Inlined(json node) {
  if (node.is_object() && node.contains("include"))
    return Inlined(ReadAsset(node["include"].get<std::string>()));
  if (node.is_structured())
    for (auto& value : node) value = Inlined(value);
  return node;
}

std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

std::string Vector(const float* v, int n) {
  std::string out = "(";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + Number(v[i]);
  return out + ")";
}

// A field's value as text; references are not readable through the registry (their resolution
// is checked by the build logging nothing).
std::string FieldText(Engine::Component& c, const Engine::FieldInfo& field) {
  using Engine::FieldKind;
  void* at = field.address ? field.address(c) : nullptr;
  std::ostringstream out;
  switch (field.kind) {
    case FieldKind::Bool:
      out << *static_cast<bool*>(at);
      break;
    case FieldKind::Int:
      out << *static_cast<int*>(at);
      break;
    case FieldKind::Float:
      out << Number(*static_cast<float*>(at));
      break;
    case FieldKind::String:
      out << json(*static_cast<std::string*>(at)).dump();
      break;
    case FieldKind::Vector2:
      out << Vector(&static_cast<Engine::Vector2*>(at)->x, 2);
      break;
    case FieldKind::Vector3:
      out << Vector(&static_cast<Engine::Vector3*>(at)->x, 3);
      break;
    case FieldKind::Color:
      out << Vector(&static_cast<Engine::Color*>(at)->r, 4);
      break;
    case FieldKind::StringList:
      out << json(*static_cast<std::vector<std::string>*>(at)).dump();
      break;
    case FieldKind::IntList:
      out << json(*static_cast<std::vector<int>*>(at)).dump();
      break;
    case FieldKind::FloatList:
      for (float v : *static_cast<std::vector<float>*>(at)) out << Number(v) << ";";
      break;
    case FieldKind::Vector2List:
      for (auto& v : *static_cast<std::vector<Engine::Vector2>*>(at)) out << Vector(&v.x, 2);
      break;
    case FieldKind::ColorList:
      for (auto& v : *static_cast<std::vector<Engine::Color>*>(at)) out << Vector(&v.r, 4);
      break;
    case FieldKind::Reference:
    case FieldKind::ReferenceList:
      out << "ref";
      break;
  }
  return out.str();
}

// One line per object and per component, indented by depth.
void Dump(const Engine::GameObject& object, int depth, std::string& out) {
  std::string indent(depth * 2, ' ');
  out += indent + object.name() + (object.activeSelf() ? "" : " (inactive)") + "\n";
  for (auto& component : object.components()) {
    Engine::Component& c = *component;
    out += indent + "  ";
    if (auto* rect = dynamic_cast<Engine::RectTransform*>(&c)) {
      out += "rect " + Vector(&rect->anchorMin.x, 2) + Vector(&rect->anchorMax.x, 2) +
             Vector(&rect->pivot.x, 2) + Vector(&rect->anchoredPosition.x, 2) +
             Vector(&rect->sizeDelta.x, 2) + " ";
    }
    if (auto* t = dynamic_cast<Engine::Transform*>(&c)) {
      out += "transform " + Vector(&t->localPosition.x, 3) + Number(t->localRotation) +
             Vector(&t->localScale.x, 3) + "\n";
      continue;
    }
    const Engine::TypeInfo* type = Engine::Registry::Find(typeid(c));
    out += (type ? type->name : std::string("unregistered ") + typeid(c).name()) +
           (c.enabled() ? "" : " (disabled)");
    if (type)
      for (auto& field : type->fields) out += " " + field.name + "=" + FieldText(c, field);
    out += "\n";
  }
  for (auto& child : object.children()) Dump(*child, depth + 1, out);
}

class PerfilLayout : public GameTest {
 protected:
  // Builds a layout under a hidden holder, so no component wakes up and changes its fields.
  template <class F>
  std::string BuiltDump(const std::string& holder_name, F&& build) {
    Engine::GameObject* holder = Engine::GameObject::Create(holder_name);
    holder->SetActive(false);
    int log_id = Engine::Logger::Subscribe([this](const Engine::LogEntry& e) {
      if (e.type != Engine::LogType::Log) logged_.push_back(e.message + " @ " + e.context);
    });
    build(holder);
    Engine::Logger::Unsubscribe(log_id);
    std::string out;
    for (auto& root : holder->children()) Dump(*root, 0, out);
    return out;
  }
  std::vector<std::string> logged_;
};

TEST_F(PerfilLayout, TheSceneFromItsPageFilesIsTheSceneWrittenAsOneDocument) {
  json frame = ReadAsset("scenes/Perfil");
  ASSERT_FALSE(frame.is_discarded());
  std::string one_document = Inlined(frame).dump();
  ASSERT_EQ(one_document.find("\"include\""), std::string::npos);

  std::string from_files = BuiltDump("from files", [](Engine::GameObject* holder) {
    Engine::Layouts::Instantiate("scenes/Perfil", holder);
  });
  ASSERT_TRUE(logged_.empty()) << logged_[0];
  std::string from_one_document = BuiltDump("one document", [&](Engine::GameObject* holder) {
    Engine::Layouts::InstantiateText(one_document, "Perfil as one document", holder);
  });
  ASSERT_TRUE(logged_.empty()) << logged_[0];

  // The five pages really come from files of their own, and all of them were built.
  for (std::string page : {"Perfil", "Temas", "Quiz", "Resultado", "Vestiario"}) {
    json file = ReadAsset("scenes/Perfil/" + page);
    EXPECT_EQ(file.is_object() ? file.value("name", "") : "", page);
    EXPECT_TRUE(from_files.find("\n    " + page + "\n") != std::string::npos ||
                from_files.find("\n    " + page + " (inactive)\n") != std::string::npos)
        << page;
  }
  EXPECT_EQ(from_files, from_one_document);
}

}  // namespace
