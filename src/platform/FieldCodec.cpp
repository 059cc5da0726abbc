/*
 * Converts JSON values into typed fields, returning false with ctx.error set when a value does not
 * fit. The FieldCodec templates call these overloads, so the field's type picks the reader. Plain
 * values are stored at once, while object references are queued in ctx.deferred, because the
 * objects they name may not exist until the whole tree is built.
 */
#include "platform/FieldCodec.h"

#include <cmath>
#include <limits>

namespace upward {

bool ReadField(const nlohmann::json& j, bool& out, FieldContext& ctx) {
  if (!j.is_boolean()) {
    ctx.error = "expected true or false";
    return false;
  }
  out = j.get<bool>();
  return true;
}

bool ReadField(const nlohmann::json& j, int& out, FieldContext& ctx) {
  // A number written as 1.0 is a float to the JSON library and is refused here.
  if (j.is_number_integer()) {
    // Read wide first, so that 3000000000 is reported as out of range instead of being changed by
    // the cast.
    const auto v = j.get<long long>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      ctx.error = "integer out of range";
      return false;
    }
    out = static_cast<int>(v);
    return true;
  }
  ctx.error = "expected an integer";
  return false;
}

bool ReadField(const nlohmann::json& j, double& out, FieldContext& ctx) {
  if (!j.is_number()) {
    ctx.error = "expected a number";
    return false;
  }
  out = j.get<double>();
  if (!std::isfinite(out)) {
    ctx.error = "expected a finite number";
    return false;
  }
  return true;
}

bool ReadField(const nlohmann::json& j, float& out, FieldContext& ctx) {
  double v = 0.0;
  // The double overload checks the type and sets the error.
  if (!ReadField(j, v, ctx)) return false;
  out = static_cast<float>(v);
  return true;
}

bool ReadField(const nlohmann::json& j, std::string& out, FieldContext& ctx) {
  if (!j.is_string()) {
    ctx.error = "expected a string";
    return false;
  }
  out = j.get<std::string>();
  return true;
}

bool ReadField(const nlohmann::json& j, Vec2& out, FieldContext& ctx) {
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
  }
  ctx.error = "expected [x, y]";
  return false;
}

bool ParseHexColor(std::string_view text, Color& out) {
  if (text.empty() || text.front() != '#' || (text.size() != 7 && text.size() != 9)) return false;
  float parts[4] = {1, 1, 1, 1};
  // i stands just before each pair of digits, and i / 2 is the channel. "#FF8000" gives 255, 128
  // and 0, so 1.0, about 0.502 and 0.0, and alpha keeps its default of 1.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int v = 0;
    for (size_t k = 1; k <= 2; ++k) {
      const char ch = text[i + k];
      int d = 0;
      if (ch >= '0' && ch <= '9')
        d = ch - '0';
      else if (ch >= 'a' && ch <= 'f')
        d = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F')
        d = ch - 'A' + 10;
      else
        return false;
      v = v * 16 + d;
    }
    parts[i / 2] = static_cast<float>(v) / 255.0f;
  }
  out = {parts[0], parts[1], parts[2], parts[3]};
  return true;
}

bool ReadField(const nlohmann::json& j, Color& out, FieldContext& ctx) {
  if (j.is_string() && ParseHexColor(j.get<std::string>(), out)) return true;
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float parts[4] = {1, 1, 1, 1};
    // out is written only once the last element has proved to be a number; a bad element breaks
    // out to the error below. Three elements leave alpha at 1.
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) break;
      parts[i] = j[i].get<float>();
      if (i + 1 == j.size()) {
        out = {parts[0], parts[1], parts[2], parts[3]};
        return true;
      }
    }
  }
  ctx.error = "expected \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]";
  return false;
}

bool detail::ReadReference(
    const nlohmann::json& j, FieldContext& ctx,
    std::function<std::string(GameObject& found, const std::string& path)> bind) {
  if (!j.is_string()) {
    ctx.error = "expected an object path";
    return false;
  }
  // A check without a tree ends here: the value is known to be a string, but not whether it leads
  // to an object.
  if (ctx.self == nullptr || ctx.deferred == nullptr) return true;
  GameObject* self = ctx.self;
  std::string path = j.get<std::string>();
  // The closure keeps a raw pointer to self, and bind may point at the field to fill, so both must
  // stay in place until the queue has run.
  ctx.deferred->push_back([self, path, bind = std::move(bind)]() -> std::string {
    GameObject* found = self->Find(path);
    if (found == nullptr) return "no object at \"" + path + "\" from " + self->name();
    return bind(*found, path);
  });
  return true;
}

}  // namespace upward
