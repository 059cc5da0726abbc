/*
 * Keeps preferences in the browser's localStorage behind an in-memory copy, values_, which answers
 * the reads. Open fills that copy once from the entries carrying the "upward:" prefix. A set
 * outside a transaction changes values_ and then writes through at once; inside one, it changes
 * values_ and records the old value in undo_, and storage is touched when the outermost
 * transaction ends. A write the browser refuses leaves its key in unsaved_, to be tried again by a
 * later set or Save().
 */
#include "platform/store/WebStorageStore.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"
#include "platform/StdCompat.h"

namespace upward {
namespace {

// Keys and values are byte strings; each byte is kept as one UTF-16 code unit of the same number,
// so any byte sequence round-trips. A stored value is "i" + decimal or "s" + the string's bytes.
// clang-format off
EM_JS(char*, upward_web_store_load, (int* length), {
  var prefix = "upward:";
  var out = [];
  var put32 = function(n) { out.push(n & 255, (n >> 8) & 255, (n >> 16) & 255, (n >>> 24) & 255); };
  var putText = function(s) { put32(s.length); for (var i = 0; i < s.length; i++) out.push(s.charCodeAt(i) & 255); };
  try {
    for (var i = 0; i < localStorage.length; i++) {
      var key = localStorage.key(i);
      // Local storage is shared by everything on the same origin, so keys without the prefix are
      // skipped.
      if (key === null || key.indexOf(prefix) !== 0) continue;
      putText(key.substring(prefix.length));
      putText(localStorage.getItem(key) || "");
    }
  } catch (e) {
    console.warn("upward: local storage unreadable: " + e);
  }
  var buffer = _malloc(out.length + 1);
  HEAPU8.set(out, buffer);
  HEAP32[length >> 2] = out.length;
  return buffer;
});

EM_JS(int, upward_web_store_write, (const char* key, int keyLength, const char* value, int valueLength, int remove), {
  var text = function(p, n) { var s = ""; for (var i = 0; i < n; i++) s += String.fromCharCode(HEAPU8[p + i]); return s; };
  try {
    var name = "upward:" + text(key, keyLength);
    // setItem throws when the quota is full or storage is blocked; the catch turns that into 0 so
    // the caller can keep the key for a retry.
    if (remove) localStorage.removeItem(name); else localStorage.setItem(name, text(value, valueLength));
    return 1;
  } catch (e) {
    console.warn("upward: local storage refused a value: " + e);
    return 0;
  }
});
// clang-format on

uint32_t Read32(const unsigned char* p) {
  // The top byte is cast before shifting because a byte of 128 or more shifted by 24 does not fit
  // a signed int. Bytes 44, 1, 0, 0 give 44 + 256 = 300.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::optional<StoredValue> Decode(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string_view body = text.substr(1);
  if (text[0] == 's') return StoredValue(std::string(body));
  if (text[0] == 'i') {
    int value = 0;
    const auto [end, ec] = FromChars(body.data(), body.data() + body.size(), value);
    // The number must fill the whole body: "i12" gives 12, while "i12x" and a bare "i" are
    // rejected. A bare "s" is a valid empty string.
    if (ec == std::errc{} && end == body.data() + body.size()) return StoredValue(value);
  }
  return std::nullopt;
}

std::string Encode(const StoredValue& value) {
  if (const int* i = std::get_if<int>(&value)) return "i" + std::to_string(*i);
  return "s" + std::get<std::string>(value);
}

}  // namespace

std::unique_ptr<WebStorageStore> WebStorageStore::Open() {
  std::unique_ptr<WebStorageStore> store(new WebStorageStore());
  int length = 0;
  char* raw = upward_web_store_load(&length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw);
  size_t at = 0;
  const auto size = static_cast<size_t>(length);
  auto take = [&](std::string& out) {
    // at never passes size, so the subtraction cannot wrap, whereas at + n could overflow where
    // size_t has 32 bits.
    if (size - at < 4) return false;
    const uint32_t n = Read32(bytes + at);
    at += 4;
    if (size - at < n) return false;
    out.assign(raw + at, n);
    at += n;
    return true;
  };
  std::string key, text;
  while (at < size && take(key) && take(text)) {
    if (auto value = Decode(text)) {
      store->values_.insert_or_assign(key, std::move(*value));
    } else {
      Log("store: ignoring a damaged value under \"", key, "\"");
    }
  }
  // The buffer came from _malloc in the loader and can go now, since take copied every key and
  // value out of it.
  std::free(raw);
  return store;
}

int WebStorageStore::GetInt(std::string_view key, int defaultValue) {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* value = std::get_if<int>(&it->second);
  // A key that holds a string yields the default here, even though HasKey reports it as present.
  return value != nullptr ? *value : defaultValue;
}

std::string WebStorageStore::GetString(std::string_view key, std::string_view defaultValue) {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const std::string* value = std::get_if<std::string>(&it->second);
  return value != nullptr ? *value : std::string(defaultValue);
}

bool WebStorageStore::HasKey(std::string_view key) { return values_.find(key) != values_.end(); }

void WebStorageStore::SetInt(std::string_view key, int value) { Set(key, value); }

void WebStorageStore::SetString(std::string_view key, std::string_view value) {
  Set(key, std::string(value));
}

void WebStorageStore::Set(std::string_view key, StoredValue value) {
  std::string name(key);
  // Only the first change of a key in this level is recorded, so going 1, 2, 3 keeps 1 for the
  // rollback. An empty optional means that the key did not exist.
  if (!undo_.empty() && !undo_.back().contains(name)) {
    auto old = values_.find(name);
    undo_.back().emplace(name, old != values_.end() ? std::optional(old->second) : std::nullopt);
  }
  values_.insert_or_assign(name, value);
  if (undo_.empty()) {
    WriteThrough(name, value);
    RetryUnsaved();
  }
}

// An empty value removes the key from storage.
void WebStorageStore::WriteThrough(const std::string& key,
                                   const std::optional<StoredValue>& value) {
  const std::string text = value ? Encode(*value) : std::string();
  if (upward_web_store_write(key.data(), static_cast<int>(key.size()), text.data(),
                             static_cast<int>(text.size()), value ? 0 : 1)) {
    unsaved_.erase(key);
  } else {
    // insert reports true only for a key not already waiting, so repeated refusals of one key are
    // logged once until a write succeeds.
    if (unsaved_.insert(key).second)
      Log("store: local storage did not keep \"", key, "\"; it stays for this session");
  }
}

void WebStorageStore::RetryUnsaved() {
  // Works on a copy because WriteThrough erases from unsaved_ during the loop.
  const std::set<std::string> keys = unsaved_;
  for (const std::string& key : keys) {
    auto it = values_.find(key);
    WriteThrough(key, it != values_.end() ? std::optional(it->second) : std::nullopt);
  }
}

void WebStorageStore::Save() {
  // Does nothing inside a transaction, where values_ may hold changes that are still to be rolled
  // back.
  if (undo_.empty()) RetryUnsaved();
}

void WebStorageStore::Transaction(const std::function<void()>& body) {
  undo_.emplace_back();
  try {
    body();
  } catch (...) {
    // Restoring values_ is enough, as nothing set in the body has reached storage yet.
    for (auto& [key, old] : undo_.back()) {
      if (old) {
        values_.insert_or_assign(key, *old);
      } else {
        values_.erase(key);
      }
    }
    undo_.pop_back();
    throw;
  }
  auto touched = std::move(undo_.back());
  undo_.pop_back();
  if (!undo_.empty()) {
    // An inner group joins the outer one: the outer keeps the oldest value of each key.
    for (auto& [key, old] : touched) undo_.back().try_emplace(key, std::move(old));
    return;
  }
  for (const auto& entry : touched) {
    // Writes the final value, so a key set three times in the group costs one write. A refused key
    // goes to unsaved_ and the rest are still written.
    auto it = values_.find(entry.first);
    WriteThrough(entry.first, it != values_.end() ? std::optional(it->second) : std::nullopt);
  }
}

std::vector<StoredEntry> WebStorageStore::All() {
  std::vector<StoredEntry> entries;
  for (const auto& [key, value] : values_) entries.push_back({key, value});
  return entries;
}

}  // namespace upward
