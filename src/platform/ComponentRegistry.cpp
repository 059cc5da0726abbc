/*
 * Stores component types and lets other code create components and call their operations by name.
 * The types_ list owns each type, while two maps index the same objects by name and by C++ type.
 * An argument, possibly read from JSON, is held as an OperationArg and converted to the
 * operation's parameter kind before the stored callable runs. Unknown names and unsuitable
 * arguments come back as null, false or an error text, but registering a name twice aborts.
 */
#include "platform/ComponentRegistry.h"

#include <algorithm>
#include <cmath>

#include "platform/Assert.h"

namespace upward {

const FieldInfo* ComponentType::FindField(std::string_view field) const {
  // Searched from the back, so a type's own field shadows an inherited one of the same name.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it)
    if (it->name == field) return &*it;
  return nullptr;
}

// The last match wins here too, so an operation added after Inherit replaces the inherited one of
// the same name.
const OperationInfo* ComponentType::FindOperation(std::string_view operation) const {
  for (auto it = operations.rbegin(); it != operations.rend(); ++it)
    if (it->name == operation) return &*it;
  return nullptr;
}

ComponentType& ComponentRegistry::Add(std::string name, std::type_index type,
                                      std::function<std::unique_ptr<Component>()> create) {
  UPWARD_ASSERT(byName_.find(name) == byName_.end(), "component type registered twice");
  // Allocated separately so its address stays the same when types_ grows: the maps and every
  // created component's type_ hold plain pointers to it.
  auto entry = std::make_unique<ComponentType>();
  entry->name = std::move(name);
  entry->type = type;
  entry->create = std::move(create);
  ComponentType& ref = *entry;
  byName_[ref.name] = &ref;
  // Unlike names, a C++ type may be registered again; lookup by type then finds the latest entry.
  byType_[type] = &ref;
  types_.push_back(std::move(entry));
  return ref;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::FindByType(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& t : types_) names.push_back(t->name);
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  const ComponentType* type = Find(name);
  // Register leaves create empty for abstract types and those without a default constructor, so
  // such a type can be found and inherited from but not created.
  if (type == nullptr || !type->create) return nullptr;
  std::unique_ptr<Component> c = type->create();
  // Set only after construction, so a component's constructor still sees a null type. Call depends
  // on this pointer to find the operations.
  c->type_ = type;
  return c;
}

bool OperationArgFromJson(const nlohmann::json& j, OperationArg& out) {
  // Integers are tested before numbers in general, because is_number accepts both: 2 becomes an
  // int, 2.5 a float. On failure out is left untouched.
  if (j.is_null())
    out = std::monostate{};
  else if (j.is_boolean())
    out = j.get<bool>();
  else if (j.is_number_integer())
    out = j.get<int>();
  else if (j.is_number())
    out = j.get<float>();
  else if (j.is_string())
    out = j.get<std::string>();
  else
    return false;
  return true;
}

// Bool and int convert both ways, int widens to float, and a float narrows to int only when whole.
// Strings convert to nothing else, and nothing else converts to a string.
bool ConvertArg(const OperationArg& in, ArgKind to, OperationArg& out) {
  switch (to) {
    case ArgKind::None:
      out = std::monostate{};
      return true;  // an operation without a parameter ignores what it is given
    case ArgKind::Bool:
      if (auto* b = std::get_if<bool>(&in)) {
        out = *b;
        return true;
      }
      if (auto* i = std::get_if<int>(&in)) {
        out = *i != 0;
        return true;
      }
      return false;
    case ArgKind::Int:
      if (auto* i = std::get_if<int>(&in)) {
        out = *i;
        return true;
      }
      if (auto* b = std::get_if<bool>(&in)) {
        out = *b ? 1 : 0;
        return true;
      }
      // 2.0 is accepted as 2, while 2.5 is refused rather than rounded.
      if (auto* f = std::get_if<float>(&in); f && std::floor(*f) == *f) {
        out = static_cast<int>(*f);
        return true;
      }
      return false;
    case ArgKind::Float:
      if (auto* f = std::get_if<float>(&in)) {
        out = *f;
        return true;
      }
      if (auto* i = std::get_if<int>(&in)) {
        out = static_cast<float>(*i);
        return true;
      }
      return false;
    case ArgKind::String:
      if (auto* s = std::get_if<std::string>(&in)) {
        out = *s;
        return true;
      }
      return false;
  }
  return false;
}

// Needs only the type, so a binding can be checked before any component exists. It applies the
// same lookup and conversion as Call and discards the converted value.
std::string ComponentRegistry::CheckCall(const ComponentType& type, std::string_view operation,
                                         const OperationArg& arg) const {
  const OperationInfo* op = type.FindOperation(operation);
  if (op == nullptr) return type.name + " has no operation \"" + std::string(operation) + "\"";
  OperationArg converted;
  if (!ConvertArg(arg, op->arg, converted))
    return type.name + "." + std::string(operation) + " cannot take the given argument";
  return {};
}

std::string ComponentRegistry::Call(Component& component, std::string_view operation,
                                    const OperationArg& arg) const {
  const ComponentType* type = component.type();
  if (type == nullptr) return "component type is not registered";
  const OperationInfo* op = type->FindOperation(operation);
  if (op == nullptr) return type->name + " has no operation \"" + std::string(operation) + "\"";
  OperationArg converted;
  if (!ConvertArg(arg, op->arg, converted))
    return type->name + "." + std::string(operation) + " cannot take the given argument";
  // The typed wrappers read the value with std::get, which throws on a different alternative, so
  // they must be given the converted argument, not the original.
  op->call(component, converted);
  return {};
}

}  // namespace upward
