/*
 * Turns JSON object trees into checked definitions, then builds live objects from those
 * definitions. Load reads a file and passes its text to LoadFromText, whose ParseObject walks the
 * tree and calls Load again for every "template" key, so loading is recursive and loading_ records
 * the chain. A template enters loaded_ once its whole tree has passed, and definitions that nest
 * it hold plain pointers to it, so the library must outlive their use. Instantiate works in a
 * fixed order: Build creates a detached tree and queues object references, the queue is resolved,
 * and then the tree is attached to the scene.
 */
#include "platform/Template.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"
#include "platform/DataFolder.h"
#include "platform/FieldCodec.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace upward {
namespace {

// True when no array or object in the JSON text lies more than maxDepth deep. Checked on the
// text, before parsing, so a hostile file costs one pass and no deep recursion anywhere after.
bool JsonDepthWithin(std::string_view text, int maxDepth) {
  // Brackets inside strings do not count, so the scan tracks whether it is in one. With maxDepth
  // 2, "[[1]]" passes and "[[[1]]]" fails at its third opening bracket.
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // A backslash hides just the character after it: in "a\"[" the middle quote does not end the
      // string, so the bracket stays text. After a double backslash the flag is clear again, and a
      // following quote does end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

TemplateLibrary::TemplateLibrary(const DataFolder& data, const ComponentRegistry& registry)
    : data_(&data), registry_(&registry) {}

TemplateLibrary::~TemplateLibrary() = default;

std::string TemplateLibrary::FileOf(std::string_view resourcePath) {
  return std::string(resourcePath) + ".json";
}

const Template* TemplateLibrary::Load(std::string_view resourcePath, std::string* error) {
  // A hit leaves error untouched. A failed load is not remembered, so the next call reads the file
  // again.
  if (auto it = loaded_.find(std::string(resourcePath)); it != loaded_.end())
    return it->second.get();
  std::string why;
  auto text = data_->Read(FileOf(resourcePath), &why);
  if (!text) {
    if (error != nullptr) *error = "template " + std::string(resourcePath) + ": " + why;
    Log("template ", resourcePath, ": ", why);
    return nullptr;
  }
  return LoadFromText(resourcePath, *text, error);
}

const Template* TemplateLibrary::LoadFromText(std::string_view resourcePath, std::string_view text,
                                              std::string* error) {
  const std::string path(resourcePath);
  const std::string file = FileOf(resourcePath);
  // Returns null so a check can fail in one statement. When a nested template fails, each level of
  // the chain logs it again with its own file and place in front.
  auto fail = [&](const std::string& why) -> const Template* {
    if (error != nullptr) *error = why;
    Log(why);
    return nullptr;
  };
  // The cache in Load cannot catch a cycle, because a template is stored there after its parse
  // ends. If A includes B and B includes A, loading_ is [A, B] when A comes up the second time,
  // and the load stops here.
  if (std::find(loading_.begin(), loading_.end(), path) != loading_.end())
    return fail(file + ": template includes itself");
  // Bounds the recursion itself: object heights are known only as the calls return, which would be
  // too late for a very long chain. With a limit of 64, the 65th load in a chain is refused.
  if (loading_.size() >= static_cast<size_t>(MAX_TEMPLATE_DEPTH))
    return fail(file + ": templates nested more than " + std::to_string(MAX_TEMPLATE_DEPTH) +
                " deep");
  // Each level of children costs two levels of JSON, the array and the object in it, so one file
  // alone can reach 32 objects deep under a limit of 64. Taller trees need nested templates, which
  // the height check in ParseObject covers.
  if (!JsonDepthWithin(text, MAX_TEMPLATE_DEPTH))
    return fail(file + ": JSON nested more than " + std::to_string(MAX_TEMPLATE_DEPTH) + " deep");

  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    // A number too large for a double is reported as out of range rather than as a parse error.
    return fail(file + ": not valid JSON: " + e.what());
  }
  auto t = std::make_unique<Template>();
  t->path = path;
  std::string why;
  // The path must be on the chain while ParseObject runs, since nested loads check against it. It
  // comes off before the result is tested, so a failed parse does not make a later load of the
  // same path look like a cycle.
  loading_.push_back(path);
  const bool ok = ParseObject(j, "", file, t->root, t->height, why);
  loading_.pop_back();
  if (!ok) return fail(why);
  // Taken before the move, and still valid after it: the map owns the template through a pointer,
  // so the template itself does not move, even when the map grows.
  const Template* result = t.get();
  loaded_[path] = std::move(t);
  return result;
}

namespace {

// A missing key counts as success and leaves out as it was. That is how defaults, or values copied
// from a nested template, survive when the object does not name them.
bool ReadOptional(const nlohmann::json& node, const char* key, auto& out, FieldContext& ctx) {
  auto it = node.find(key);
  if (it == node.end()) return true;
  return FieldCodec<std::remove_reference_t<decltype(out)>>::Read(*it, out, ctx);
}

}  // namespace

// Keys are looked up in a fixed order, whatever their order in the file: template, overrides, own
// values, components, children. The first error ends the parse and leaves out partly filled, so
// callers must drop it on false. The pointer in where is empty for the root, which the messages
// show as "/".
bool TemplateLibrary::ParseObject(const nlohmann::json& j, const std::string& where,
                                  const std::string& file, ObjectDef& out, int& height,
                                  std::string& error) {
  height = 1;
  auto fail = [&](const std::string& at, const std::string& why) {
    error = file + ": " + (at.empty() ? "/" : at) + ": " + why;
    return false;
  };
  if (!j.is_object()) return fail(where, "expected an object");
  static const char* KEYS[] = {"name",  "tag",      "active",     "position", "rotation",
                               "scale", "template", "overrides", "components", "children"};
  // Refusing unknown keys turns a misspelling such as "postion" into an error instead of a value
  // that is silently ignored.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::find_if(std::begin(KEYS), std::end(KEYS),
                     [&](const char* k) { return it.key() == k; }) == std::end(KEYS))
      return fail(where + "/" + it.key(), "unknown key");
  }

  // Must come before the object's own values are read, or the copied ones would overwrite them.
  // Only the plain values are copied; components and children stay in the nested template and are
  // reached through out.nested when building.
  if (auto it = j.find("template"); it != j.end()) {
    if (!it->is_string()) return fail(where + "/template", "expected a resource path");
    std::string nestedError;
    const Template* nested = Load(it->get<std::string>(), &nestedError);
    if (nested == nullptr) return fail(where + "/template", nestedError);
    // Start from the nested template's root values; the keys here override them.
    const ObjectDef& base = nested->root;
    out.name = base.name;
    out.tag = base.tag;
    out.active = base.active;
    out.position = base.position;
    out.rotation = base.rotation;
    out.scale = base.scale;
    out.nested = nested;
    // The nested root and this object become one object, so no level is added: a nested height of
    // 5 gives 5 here, not 6.
    height = nested->height;
  }

  if (auto it = j.find("overrides"); it != j.end()) {
    if (out.nested == nullptr)
      return fail(where + "/overrides", "overrides need a template to override");
    if (!ParseOverrides(*it, where + "/overrides", file, out, error)) return false;
  }

  // The entries are evaluated left to right and share one context. After the first failure the
  // rest are skipped, which keeps its error text intact. With a bad "tag", name is true and
  // everything from tag on is false, so the loop below stops at tag and reports the right key.
  FieldContext ctx;
  const std::pair<const char*, bool> ok[] = {
      {"name", ReadOptional(j, "name", out.name, ctx)},
      {"tag", ctx.error.empty() && ReadOptional(j, "tag", out.tag, ctx)},
      {"active", ctx.error.empty() && ReadOptional(j, "active", out.active, ctx)},
      {"position", ctx.error.empty() && ReadOptional(j, "position", out.position, ctx)},
      {"rotation", ctx.error.empty() && ReadOptional(j, "rotation", out.rotation, ctx)},
      {"scale", ctx.error.empty() && ReadOptional(j, "scale", out.scale, ctx)},
  };
  for (const auto& [key, good] : ok)
    if (!good) return fail(where + "/" + key, ctx.error);

  if (auto it = j.find("components"); it != j.end()) {
    if (!it->is_array()) return fail(where + "/components", "expected an array");
    for (size_t i = 0; i < it->size(); ++i) {
      const nlohmann::json& cj = (*it)[i];
      const std::string at = where + "/components/" + std::to_string(i);
      if (!cj.is_object()) return fail(at, "expected an object");
      auto type = cj.find("type");
      if (type == cj.end() || !type->is_string()) return fail(at + "/type", "expected a type name");
      ComponentDef def;
      def.type = registry_->Find(type->get<std::string>());
      if (def.type == nullptr)
        return fail(at + "/type", "unknown component type \"" + type->get<std::string>() + "\"");
      if (!def.type->create)
        return fail(at + "/type", "component type \"" + def.type->name + "\" cannot be created");
      // Kept because Build can still fail on this component long after the JSON has been dropped,
      // and needs to say where it was written.
      def.where = at;
      // A scratch component catches every wrong field here, at load, rather than at creation.
      std::unique_ptr<Component> scratch = def.type->create();
      // No object tree exists yet, so check is left without the self and deferred that Build
      // supplies. References are resolved per instance, in Instantiate.
      for (auto f = cj.begin(); f != cj.end(); ++f) {
        if (f.key() == "type") continue;
        if (f.key() == "enabled") {
          if (!f->is_boolean()) return fail(at + "/enabled", "expected true or false");
          def.enabled = f->get<bool>();
          continue;
        }
        const FieldInfo* field = def.type->FindField(f.key());
        if (field == nullptr)
          return fail(at + "/" + f.key(), def.type->name + " has no field \"" + f.key() + "\"");
        FieldContext check;
        if (!field->read(*scratch, *f, check))
          return fail(at + "/" + f.key(), def.type->name + "." + f.key() + ": " + check.error);
        // The JSON is kept rather than the value read from it, because Build reads it afresh into
        // each new component and ParseOverrides merges patches into it.
        def.fields[f.key()] = *f;
      }
      out.components.push_back(std::move(def));
    }
  }

  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) return fail(where + "/children", "expected an array");
    // Sized once up front so that each child is parsed in place, starting from the ObjectDef
    // defaults.
    out.children.resize(it->size());
    for (size_t i = 0; i < it->size(); ++i) {
      const std::string at = where + "/children/" + std::to_string(i);
      int childHeight = 0;
      if (!ParseObject((*it)[i], at, file, out.children[i], childHeight, error)) return false;
      // The tallest branch wins, the nested template's included. With a nested height of 5, a
      // child of height 2 leaves 5, while a child of height 7 raises it to 8.
      height = std::max(height, childHeight + 1);
      if (height > MAX_TEMPLATE_DEPTH)
        return fail(at, "objects nested more than " + std::to_string(MAX_TEMPLATE_DEPTH) + " deep");
    }
  }
  if (height > MAX_TEMPLATE_DEPTH)
    return fail(where, "objects nested more than " + std::to_string(MAX_TEMPLATE_DEPTH) + " deep");
  return true;
}

namespace {

// The object at a path of names below root ("." is root itself); null when none is.
ObjectDef* FindObject(ObjectDef& root, std::string_view path) {
  // Follows one name per step: "Arm/Bob" finds the child "Arm", then "Bob" below it. Among
  // siblings with the same name the first is taken. Only children listed in the definition are
  // searched, so objects inside a further nested template are not found.
  if (path == ".") return &root;
  ObjectDef* at = &root;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    auto it = std::find_if(at->children.begin(), at->children.end(),
                           [&](const ObjectDef& c) { return c.name == name; });
    if (it == at->children.end()) return nullptr;
    at = &*it;
    // The last name has no slash after it and needs its own case: npos + 1 wraps to 0, which would
    // search for the same name again one level down.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at;
}

}  // namespace

bool TemplateLibrary::ParseOverrides(const nlohmann::json& overrides, const std::string& where,
                                     const std::string& file, ObjectDef& out,
                                     std::string& error) const {
  auto fail = [&](const std::string& at, const std::string& why) {
    error = file + ": " + at + ": " + why;
    return false;
  };
  if (!overrides.is_object()) return fail(where, "expected an object of paths");
  // Patches go into a copy, since the loaded template is shared by every object that nests it. The
  // copy reaches out.patched only after all overrides pass.
  auto patched = std::make_shared<ObjectDef>(out.nested->root);
  for (auto o = overrides.begin(); o != overrides.end(); ++o) {
    const std::string at = where + "/" + o.key();
    // FindObject would take an empty path for the root, so an empty key is refused here and "."
    // remains the one way to name it.
    ObjectDef* target = o.key().empty() ? nullptr : FindObject(*patched, o.key());
    if (target == nullptr)
      return fail(at, "no object \"" + o.key() + "\" in " + FileOf(out.nested->path));
    if (!o->is_object()) return fail(at, "expected an object");
    FieldContext ctx;
    for (auto v = o->begin(); v != o->end(); ++v) {
      const std::string key = v.key();
      const std::string vat = at + "/" + key;
      bool good = true;
      if (key == "tag" || key == "active" || key == "position" || key == "rotation" ||
          key == "scale") {
        // Build takes these values from the outer definition and not from the patched root, so a
        // change made here would have no effect.
        if (target == patched.get())
          return fail(vat, "the root's own values are set beside \"template\"");
        if (key == "tag") good = ReadOptional(*o, "tag", target->tag, ctx);
        if (key == "active") good = ReadOptional(*o, "active", target->active, ctx);
        if (key == "position") good = ReadOptional(*o, "position", target->position, ctx);
        if (key == "rotation") good = ReadOptional(*o, "rotation", target->rotation, ctx);
        if (key == "scale") good = ReadOptional(*o, "scale", target->scale, ctx);
        if (!good) return fail(vat, ctx.error);
        continue;
      }
      // Such an object can still have its tag, position and other own values overridden, as those
      // were handled above; only component keys are refused.
      if (target->nested != nullptr)
        return fail(vat, "the object's components come from another template");
      ComponentDef* def = nullptr;
      // The key is a type name, so it cannot tell two components of one type apart. The search
      // runs on after a match to find a second one and refuse it.
      for (ComponentDef& c : target->components) {
        if (c.type->name != key) continue;
        if (def != nullptr) return fail(vat, "the object has more than one " + key);
        def = &c;
      }
      if (def == nullptr) return fail(vat, "the object has no " + key);
      if (!v->is_object()) return fail(vat, "expected an object of fields");
      std::unique_ptr<Component> scratch = def->type->create();
      for (auto f = v->begin(); f != v->end(); ++f) {
        const std::string fat = vat + "/" + f.key();
        if (f.key() == "enabled") {
          if (!f->is_boolean()) return fail(fat, "expected true or false");
          def->enabled = f->get<bool>();
          continue;
        }
        const FieldInfo* field = def->type->FindField(f.key());
        if (field == nullptr)
          return fail(fat, key + " has no field \"" + f.key() + "\"");
        // A field the template does not set starts as null, so the patch supplies it whole.
        // Otherwise {"a": 1, "b": 2} patched with {"b": 3} gives {"a": 1, "b": 3}, and a null
        // inside the patch removes that key. The merged value is what gets checked, as it is what
        // Build will read.
        nlohmann::json value = def->fields.contains(f.key()) ? def->fields[f.key()] : nullptr;
        value.merge_patch(*f);
        FieldContext check;
        if (!field->read(*scratch, value, check))
          return fail(fat, key + "." + f.key() + ": " + check.error);
        def->fields[f.key()] = std::move(value);
      }
    }
  }
  out.patched = std::move(patched);
  return true;
}

// Creates one object and, through buildParts, everything below it. out is set before anything can
// fail, so that Instantiate can destroy a half-built tree. Only the top call has a null parent,
// which makes its object detached; the rest hang below it.
bool TemplateLibrary::Build(const ObjectDef& def, Scene& scene, GameObject* parent,
                            GameObject*& out, std::vector<std::function<std::string()>>& deferred,
                            const std::string& file, std::string& error) const {
  GameObject& object =
      parent ? scene.CreateObject(def.name, parent) : scene.CreateDetachedObject(def.name);
  out = &object;
  std::string nestedFile = file;
  const ObjectDef* content = &def;
  // Parts taken from the nested template are reported under that template's file, because their
  // stored pointers refer to its JSON and not to the outer file.
  if (def.nested != nullptr) {
    content = def.patched ? def.patched.get() : &def.nested->root;
    nestedFile = FileOf(def.nested->path);
  }
  object.SetTag(def.tag);
  object.SetActive(def.active);
  object.transform().SetLocalPosition(def.position);
  object.transform().SetLocalRotation(def.rotation);
  object.transform().SetLocalScale(def.scale);

  auto buildParts = [&](const ObjectDef& from, const std::string& fromFile) -> bool {
    for (const ComponentDef& cd : from.components) {
      std::unique_ptr<Component> c = registry_->Create(cd.type->name);
      Component& added = object.AddComponent(std::move(c));
      added.SetEnabled(cd.enabled);
      for (auto f = cd.fields.begin(); f != cd.fields.end(); ++f) {
        // Growth of the queue during the read shows that this field put off a reference.
        const size_t pending = deferred.size();
        FieldContext ctx;
        ctx.self = &object;
        ctx.deferred = &deferred;
        if (!cd.type->FindField(f.key())->read(added, *f, ctx)) {
          error = fromFile + ": " + cd.where + "/" + f.key() + ": " + ctx.error;
          return false;
        }
        // The reference is resolved later; tag its error with where it came from.
        if (deferred.size() > pending) {
          auto& last = deferred.back();
          std::string at = fromFile + ": " + cd.where + "/" + f.key() + ": ";
          // An empty string means the reference was resolved and must stay empty, since
          // Instantiate takes any text as a failure. The place is captured by value because this
          // runs after Build has returned.
          last = [inner = std::move(last), at]() -> std::string {
            std::string e = inner();
            return e.empty() ? e : at + e;
          };
        }
      }
    }
    for (const ObjectDef& child : from.children) {
      GameObject* built = nullptr;
      if (!Build(child, scene, &object, built, deferred, fromFile, error)) return false;
    }
    return true;
  };
  // The nested template's components and children are added first, then those listed beside
  // "template", all on the same object. Without a nested template only the second call runs.
  if (def.nested != nullptr && !buildParts(*content, nestedFile)) return false;
  return buildParts(def, file);
}

GameObject* TemplateLibrary::Instantiate(const Template& t, Scene& scene, GameObject* parent,
                                         std::string* error) const {
  std::vector<std::function<std::string()>> deferred;
  GameObject* root = nullptr;
  std::string why;
  // The tree is built off-scene, so no hook runs before every field and reference is set.
  bool ok = Build(t.root, scene, nullptr, root, deferred, FileOf(t.path), why);
  if (ok) {
    // A reference may point to an object built later than its holder, so none is resolved until
    // the whole tree exists. The first failure ends the loop.
    for (auto& resolve : deferred) {
      why = resolve();
      if (!why.empty()) {
        ok = false;
        break;
      }
    }
  }
  // Both phases fail through here: the unattached tree is destroyed, so a failed call leaves no
  // partial objects under parent.
  if (!ok) {
    if (error != nullptr) *error = why;
    Log(why);
    if (root != nullptr) scene.Destroy(*root);
    return nullptr;
  }
  scene.AttachDetachedObject(*root, parent);
  return root;
}

// A load failure returns null before anything is built, with error already set by Load.
GameObject* TemplateLibrary::Instantiate(std::string_view resourcePath, Scene& scene,
                                         GameObject* parent, std::string* error) {
  const Template* t = Load(resourcePath, error);
  return t ? Instantiate(*t, scene, parent, error) : nullptr;
}

}  // namespace upward
