/*
 * Keeps the latest attribution settings in memory and appends an event for each change, whether or
 * not the append succeeds.
 */
#include "platform/sdk/Attribution.h"

#include "platform/Log.h"

namespace upward {

void LocalAttribution::SetKey(const std::string& key) {
  key_ = key;
  events_.Append({{"event", "set_key"}, {"keyGiven", !key.empty()}});
}

void LocalAttribution::SetDebugLogging(bool on) {
  debug_ = on;
  events_.Append({{"event", "set_debug"}, {"on", on}});
}

void LocalAttribution::SetAppId(const std::string& appId) {
  appId_ = appId;
  events_.Append({{"event", "set_app_id"}, {"appId", appId}});
}

void LocalAttribution::Initialize(const std::string& key, const std::string& callbackObject) {
  // An empty key is only logged; initialisation still completes and replaces a key set earlier.
  if (key.empty()) Log("attribution: initialised without a key");
  key_ = key;
  callbackObject_ = callbackObject;
  initialised_ = true;
  // The app id is the one held now, so SetAppId has to come first for it to appear here.
  events_.Append({{"event", "init"},
                  {"keyGiven", !key.empty()},
                  {"callbackObject", callbackObject},
                  {"appId", appId_}});
}

}  // namespace upward
