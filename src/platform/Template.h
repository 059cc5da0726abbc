#pragma once
// Object templates: JSON object trees loaded by resource path from the data folder, checked when
// loaded, and instantiated under a parent.
//
//   { "name": "Turret", "tag": "Danger", "active": true,
//     "position": [0, 1.5], "rotation": 90, "scale": [1, 1],
//     "components": [ { "type": "Shooter", "enabled": true, "barrel": "Barrel" } ],
//     "children": [ { "name": "Barrel" }, { "template": "Prefabs/Shots/Bullet", "active": false } ]
//     }
//
// An object built from another template may change that template's objects and fields, so that
// a hazard is defined once and each use says only what differs (its place, size and timing):
//
//   { "template": "Prefabs/Property/Pendulum", "name": "Pendulum1", "position": [1, 9],
//     "overrides": { ".":   { "Pendulum": { "rightPush": 0.3 } },
//                    "Bob": { "position": [0, -1.0], "CircleCollider2D": { "enabled": false } } } }
//
// An override is keyed by the object's path below the template's root ("." for the root itself)
// and holds the object's own values (not the root's: those are the keys beside "template") and,
// per component type, fields merged into that component's as a JSON merge patch (an object field
// keeps what the patch does not name; any other value is replaced). It reaches the objects of that
// template only, not the components of one nested inside it.
//
// Component keys other than "type" and "enabled" are the component's scene-configured fields;
// references to objects are paths relative to the object that holds the component.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Math.h"

namespace upward {

class ComponentRegistry;
class DataFolder;
class GameObject;
class Scene;
struct ComponentType;

struct ComponentDef {
  const ComponentType* type = nullptr;
  bool enabled = true;
  nlohmann::json fields = nlohmann::json::object();
  std::string where;  // the JSON pointer of this component, for error messages
};

struct Template;

struct ObjectDef {
  std::string name = "Object";
  std::string tag = "Untagged";
  bool active = true;
  Vec2 position{};
  float rotation = 0.0f;
  Vec2 scale{1.0f, 1.0f};
  const Template* nested = nullptr;  // built from another template, with the values above
  // The nested template's root with this object's overrides applied; null when it has none.
  std::shared_ptr<const ObjectDef> patched;
  std::vector<ComponentDef> components;
  std::vector<ObjectDef> children;
};

struct Template {
  std::string path;  // the resource path it was loaded by
  ObjectDef root;
  int height = 1;  // objects on the longest path from the root down, nested templates included
};

// The deepest a template may be: objects below one another, nested templates included, and
// arrays and objects inside one template's JSON text.
inline constexpr int MAX_TEMPLATE_DEPTH = 64;

class TemplateLibrary {
 public:
  TemplateLibrary(const DataFolder& data, const ComponentRegistry& registry);
  ~TemplateLibrary();

  // The file a resource path names: "Prefabs/UI/HomeScreen" is "Prefabs/UI/HomeScreen.json".
  static std::string FileOf(std::string_view resourcePath);

  // Loads and checks a template once; later calls return the same one. Null with error set when
  // the file is missing or malformed, naming the file and the field.
  const Template* Load(std::string_view resourcePath, std::string* error = nullptr);
  // Checks and keeps a template given as JSON text (tests, tools).
  const Template* LoadFromText(std::string_view resourcePath, std::string_view text,
                               std::string* error = nullptr);

  // Builds the template's tree under parent (null for the scene root) and activates it as the
  // parent allows. Null with error set when a reference in it cannot be resolved.
  GameObject* Instantiate(const Template& t, Scene& scene, GameObject* parent,
                          std::string* error = nullptr) const;
  GameObject* Instantiate(std::string_view resourcePath, Scene& scene, GameObject* parent,
                          std::string* error = nullptr);

 private:
  // Reads one object and its children; height is set to the objects on its longest path down.
  bool ParseObject(const nlohmann::json& j, const std::string& where, const std::string& file,
                   ObjectDef& out, int& height, std::string& error);
  // Applies an object's "overrides" to a copy of its nested template's root.
  bool ParseOverrides(const nlohmann::json& overrides, const std::string& where,
                      const std::string& file, ObjectDef& out, std::string& error) const;
  bool Build(const ObjectDef& def, Scene& scene, GameObject* parent, GameObject*& out,
             std::vector<std::function<std::string()>>& deferred, const std::string& file,
             std::string& error) const;

  const DataFolder* data_;
  const ComponentRegistry* registry_;
  std::unordered_map<std::string, std::unique_ptr<Template>> loaded_;
  std::vector<std::string> loading_;  // the chain of nested loads, to refuse a cycle
};

}  // namespace upward
