#pragma once
// Component types by name: how to create each, its scene-configured fields, and the operations
// that templates call by name (button bindings, animation events).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Component.h"
#include "platform/FieldCodec.h"

namespace upward {

// The argument of an operation called by name: none, or one value.
using OperationArg = std::variant<std::monostate, bool, int, float, std::string>;

// Turns a JSON value (absent: null) into an operation argument; false for an object or array.
bool OperationArgFromJson(const nlohmann::json& j, OperationArg& out);

struct FieldInfo {
  std::string name;
  std::function<bool(Component&, const nlohmann::json&, FieldContext&)> read;
};

enum class ArgKind : std::uint8_t { None, Bool, Int, Float, String };

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const OperationArg&)> call;
};

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;

  const FieldInfo* FindField(std::string_view field) const;
  const OperationInfo* FindOperation(std::string_view operation) const;
};

template <class T>
class TypeBuilder;

class ComponentRegistry {
 public:
  ComponentRegistry() = default;
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;

  // Registers T under name; returns a builder for its fields and operations.
  template <class T>
  TypeBuilder<T> Register(std::string name);

  const ComponentType* Find(std::string_view name) const;
  const ComponentType* FindByType(std::type_index type) const;
  std::vector<std::string> Names() const;

  // A new, unattached component of the named type, or null for an unknown name.
  std::unique_ptr<Component> Create(std::string_view name) const;

  // Calls operation on component with arg converted to the parameter type. Returns an error
  // text, empty on success: an unknown operation or an argument that does not convert.
  std::string Call(Component& component, std::string_view operation,
                   const OperationArg& arg = {}) const;
  // Checks that a call would be accepted, without calling; empty on success.
  std::string CheckCall(const ComponentType& type, std::string_view operation,
                        const OperationArg& arg) const;

 private:
  template <class T>
  friend class TypeBuilder;
  ComponentType& Add(std::string name, std::type_index type,
                     std::function<std::unique_ptr<Component>()> create);

  std::vector<std::unique_ptr<ComponentType>> types_;
  std::unordered_map<std::string, ComponentType*> byName_;
  std::unordered_map<std::type_index, ComponentType*> byType_;
};

// Converts an operation argument to the parameter type; false when it cannot.
bool ConvertArg(const OperationArg& in, ArgKind to, OperationArg& out);

template <class T>
class TypeBuilder {
 public:
  TypeBuilder(ComponentRegistry& registry, ComponentType& type)
      : registry_(&registry), type_(&type) {}

  // Takes over the fields and operations of an already registered base type.
  template <class Base>
  TypeBuilder& Inherit() {
    static_assert(std::is_base_of_v<Base, T>);
    const ComponentType* base = registry_->FindByType(typeid(Base));
    if (base != nullptr) {
      type_->fields.insert(type_->fields.end(), base->fields.begin(), base->fields.end());
      type_->operations.insert(type_->operations.end(), base->operations.begin(),
                               base->operations.end());
    }
    return *this;
  }

  // A scene-configured field read from the template by its name.
  template <class M, class Owner>
  TypeBuilder& Field(std::string name, M Owner::*member) {
    static_assert(std::is_base_of_v<Owner, T>);
    type_->fields.push_back(
        {std::move(name), [member](Component& c, const nlohmann::json& j, FieldContext& ctx) {
           return FieldCodec<M>::Read(j, static_cast<T&>(c).*member, ctx);
         }});
    return *this;
  }

  template <class Owner>
  TypeBuilder& Operation(std::string name, void (Owner::*fn)()) {
    return Add(std::move(name), ArgKind::None,
               [fn](Component& c, const OperationArg&) { (static_cast<T&>(c).*fn)(); });
  }
  template <class Owner>
  TypeBuilder& Operation(std::string name, void (Owner::*fn)(bool)) {
    return Add(std::move(name), ArgKind::Bool, [fn](Component& c, const OperationArg& a) {
      (static_cast<T&>(c).*fn)(std::get<bool>(a));
    });
  }
  template <class Owner>
  TypeBuilder& Operation(std::string name, void (Owner::*fn)(int)) {
    return Add(std::move(name), ArgKind::Int, [fn](Component& c, const OperationArg& a) {
      (static_cast<T&>(c).*fn)(std::get<int>(a));
    });
  }
  template <class Owner>
  TypeBuilder& Operation(std::string name, void (Owner::*fn)(float)) {
    return Add(std::move(name), ArgKind::Float, [fn](Component& c, const OperationArg& a) {
      (static_cast<T&>(c).*fn)(std::get<float>(a));
    });
  }
  template <class Owner>
  TypeBuilder& Operation(std::string name, void (Owner::*fn)(const std::string&)) {
    return Add(std::move(name), ArgKind::String, [fn](Component& c, const OperationArg& a) {
      (static_cast<T&>(c).*fn)(std::get<std::string>(a));
    });
  }
  // Any other callable taking the component (for operations with adapted signatures).
  TypeBuilder& Operation(std::string name, ArgKind arg,
                         std::function<void(T&, const OperationArg&)> fn) {
    return Add(std::move(name), arg, [fn = std::move(fn)](Component& c, const OperationArg& a) {
      fn(static_cast<T&>(c), a);
    });
  }

 private:
  TypeBuilder& Add(std::string name, ArgKind arg,
                   std::function<void(Component&, const OperationArg&)> call) {
    type_->operations.push_back({std::move(name), arg, std::move(call)});
    return *this;
  }

  ComponentRegistry* registry_;
  ComponentType* type_;
};

template <class T>
TypeBuilder<T> ComponentRegistry::Register(std::string name) {
  static_assert(std::is_base_of_v<Component, T>);
  std::function<std::unique_ptr<Component>()> create;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    create = [] { return std::make_unique<T>(); };
  }
  return TypeBuilder<T>(*this, Add(std::move(name), typeid(T), std::move(create)));
}

}  // namespace upward
