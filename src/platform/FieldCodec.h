#pragma once
// Reading scene-configured fields from template JSON: one codec per field type, each reporting a
// clear error instead of throwing.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace upward {

// What a field reader needs while a template is being built.
struct FieldContext {
  // The object whose component is being configured; references are relative to it. Null while a
  // template is only being checked, when references are not resolved.
  GameObject* self = nullptr;
  // Reference resolutions to run once the whole tree exists; each returns an error or "".
  std::vector<std::function<std::string()>>* deferred = nullptr;
  // Set by a reader that fails.
  std::string error;
};

template <class T, class Enable = void>
struct FieldCodec;  // no codec: a compile error names the unsupported type

bool ReadField(const nlohmann::json& j, bool& out, FieldContext& ctx);
bool ReadField(const nlohmann::json& j, int& out, FieldContext& ctx);
bool ReadField(const nlohmann::json& j, float& out, FieldContext& ctx);
bool ReadField(const nlohmann::json& j, double& out, FieldContext& ctx);
bool ReadField(const nlohmann::json& j, std::string& out, FieldContext& ctx);
bool ReadField(const nlohmann::json& j, Vec2& out, FieldContext& ctx);
bool ReadField(const nlohmann::json& j, Color& out, FieldContext& ctx);
// Parses "#RRGGBB" or "#RRGGBBAA"; false for anything else.
bool ParseHexColor(std::string_view text, Color& out);

template <class T>
struct FieldCodec<
    T, std::void_t<decltype(ReadField(std::declval<const nlohmann::json&>(), std::declval<T&>(),
                                      std::declval<FieldContext&>()))>> {
  static bool Read(const nlohmann::json& j, T& out, FieldContext& ctx) {
    return ReadField(j, out, ctx);
  }
};

// Enumerations are written as their integer values.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Read(const nlohmann::json& j, E& out, FieldContext& ctx) {
    int v = 0;
    if (!ReadField(j, v, ctx)) return false;
    out = static_cast<E>(v);
    return true;
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static bool Read(const nlohmann::json& j, std::vector<T>& out, FieldContext& ctx) {
    if (!j.is_array()) {
      ctx.error = "expected an array";
      return false;
    }
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      if (!FieldCodec<T>::Read(j[i], out[i], ctx)) {
        ctx.error = "[" + std::to_string(i) + "]: " + ctx.error;
        return false;
      }
    }
    return true;
  }
};

namespace detail {
// Reads an object path (relative to ctx.self) and queues its resolution for when the whole tree
// exists; bind takes the object found and returns an error or "".
bool ReadReference(const nlohmann::json& j, FieldContext& ctx,
                   std::function<std::string(GameObject& found, const std::string& path)> bind);
}  // namespace detail

// A reference to another object of the same template by relative path ("Barrel", "../Laser"),
// or to a component of type T on it; null in the JSON leaves it empty.
template <class T>
struct FieldCodec<
    Ref<T>, std::enable_if_t<std::is_same_v<T, GameObject> || std::is_base_of_v<Component, T>>> {
  static bool Read(const nlohmann::json& j, Ref<T>& out, FieldContext& ctx) {
    if (j.is_null()) {
      out = nullptr;
      return true;
    }
    Ref<T>* slot = &out;
    return detail::ReadReference(
        j, ctx, [slot](GameObject& found, const std::string& path) -> std::string {
          if constexpr (std::is_same_v<T, GameObject>) {
            *slot = &found;
          } else {
            T* component = found.GetComponent<T>();
            if (component == nullptr)
              return "object \"" + path + "\" has no component of the wanted type";
            *slot = component;
          }
          return {};
        });
  }
};

}  // namespace upward
