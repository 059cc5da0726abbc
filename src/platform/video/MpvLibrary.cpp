/*
 * Loads libmpv at run time and fills a table of function pointers from it, so a machine without
 * the library can still run the program. Get tries a name the first time it is asked for, keeps
 * the table or the reason for failure in one process-wide State, and returns null on failure.
 * Unavailable loads nothing: it reports on the Get that came before. All of it is compiled only
 * with UPWARD_HAVE_MPV.
 */
#include "platform/video/MpvLibrary.h"

#ifdef UPWARD_HAVE_MPV
#include <dlfcn.h>

#include <map>
#include <memory>
#include <type_traits>

#include "platform/Log.h"

namespace upward {

namespace {

// Holds one or the other: a library on success, or the reason in why.
struct Opened {
  std::unique_ptr<MpvLibrary> library;
  std::string why;
};

struct State {
  std::string name;  // empty: the default
  // Each name tried, kept for good: a handle is never closed, since libmpv's threads may run
  // code from it until its last player is destroyed.
  std::map<std::string, Opened> tried;
  // Points into tried; std::map does not move its entries, so it stays valid as more names are
  // added.
  const Opened* current = nullptr;
};

State& TheState() {
  static State state;
  return state;
}

// RTLD_NOW resolves every function the library needs while loading, so a broken install fails here
// and not in the middle of a video.
Opened Open(const std::string& name) {
  Opened out;
  // Local: nothing else in the program resolves against libmpv's symbols.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    out.why = "libmpv is not installed (" + std::string(error != nullptr ? error : name) + ")";
    return out;
  }
  auto library = std::make_unique<MpvLibrary>();
  std::string missing;
  // Casts each symbol to the type of the member it fills, so the signatures come from MpvLibrary.
  // The search goes on after a failure, but only the first missing name is kept.
  const auto find = [&](auto& slot, const char* symbol) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, symbol));
    if (slot == nullptr && missing.empty()) missing = symbol;
  };
  find(library->client_api_version, "mpv_client_api_version");
  find(library->create, "mpv_create");
  find(library->initialize, "mpv_initialize");
  find(library->terminate_destroy, "mpv_terminate_destroy");
  find(library->set_option_string, "mpv_set_option_string");
  find(library->observe_property, "mpv_observe_property");
  find(library->command_async, "mpv_command_async");
  find(library->wait_event, "mpv_wait_event");
  find(library->set_wakeup_callback, "mpv_set_wakeup_callback");
  find(library->error_string, "mpv_error_string");
  find(library->render_context_create, "mpv_render_context_create");
  find(library->render_context_free, "mpv_render_context_free");
  find(library->render_context_set_update_callback, "mpv_render_context_set_update_callback");
  find(library->render_context_update, "mpv_render_context_update");
  find(library->render_context_get_info, "mpv_render_context_get_info");
  find(library->render_context_render, "mpv_render_context_render");
  // Must come before the version check, which calls through one of these pointers.
  if (!missing.empty()) {
    out.why = name + " has no " + missing;
    return out;
  }
  // A major version apart, the calls and their structures differ; a later minor one only adds.
  const unsigned long version = library->client_api_version();
  // The major version is in the high 16 bits, the minor in the low 16. Built against 2.1, a
  // library with 2.3 passes, while 2.0 and 3.0 are refused.
  if ((version >> 16) != (MPV_CLIENT_API_VERSION >> 16) || version < MPV_CLIENT_API_VERSION) {
    out.why = name + " has client interface " + std::to_string(version >> 16) + "." +
              std::to_string(version & 0xffff) + ", not " +
              std::to_string(MPV_CLIENT_API_VERSION >> 16) + "." +
              std::to_string(MPV_CLIENT_API_VERSION & 0xffff) + " or a later minor one";
    return out;
  }
  out.library = std::move(library);
  return out;
}

}  // namespace

std::string MpvLibrary::DefaultName() {
  // libmpv's file name carries the major version of its client interface.
  return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
}

const MpvLibrary* MpvLibrary::Get() {
  State& state = TheState();
  if (state.current == nullptr) {
    const std::string name = state.name.empty() ? DefaultName() : state.name;
    // Only a new name is opened and logged; a failed one stays failed for the life of the process.
    auto [it, fresh] = state.tried.try_emplace(name);
    if (fresh) {
      it->second = Open(name);
      if (!it->second.library) Log("video: ", it->second.why, "; no video will play");
    }
    state.current = &it->second;
  }
  return state.current->library.get();
}

// Empty both after a successful load and before any Get.
std::string MpvLibrary::Unavailable() {
  const State& state = TheState();
  return state.current != nullptr && !state.current->library ? state.current->why : std::string();
}

// Forgets the current choice but not the names tried, so going back to one reuses its result and
// tables already handed out stay valid. An empty name restores the default.
void MpvLibrary::UseNameForTesting(const std::string& name) {
  State& state = TheState();
  state.name = name;
  state.current = nullptr;
}

}  // namespace upward
#endif
