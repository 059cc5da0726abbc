#pragma once
// libmpv, opened the first time a video is to be played instead of linked into the program: it
// and the few hundred libraries it pulls in (the whole of FFmpeg and its codecs, audio and video
// outputs) would otherwise all be mapped and relocated before the first frame, for a panel that
// may never play a video. Only the functions the player calls are looked up, each by its name
// and type from libmpv's own headers, and the library's client interface must be the one the
// game was built against.
//
//   if (const MpvLibrary* mpv = MpvLibrary::Get()) mpv->create();
//
// Main thread only.
#ifdef UPWARD_HAVE_MPV
#include <mpv/client.h>
#include <mpv/render.h>

#include <string>

namespace upward {

struct MpvLibrary {
  decltype(&mpv_client_api_version) client_api_version = nullptr;
  decltype(&mpv_create) create = nullptr;
  decltype(&mpv_initialize) initialize = nullptr;
  decltype(&mpv_terminate_destroy) terminate_destroy = nullptr;
  decltype(&mpv_set_option_string) set_option_string = nullptr;
  decltype(&mpv_observe_property) observe_property = nullptr;
  decltype(&mpv_command_async) command_async = nullptr;
  decltype(&mpv_wait_event) wait_event = nullptr;
  decltype(&mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
  decltype(&mpv_error_string) error_string = nullptr;
  decltype(&mpv_render_context_create) render_context_create = nullptr;
  decltype(&mpv_render_context_free) render_context_free = nullptr;
  decltype(&mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
  decltype(&mpv_render_context_update) render_context_update = nullptr;
  decltype(&mpv_render_context_get_info) render_context_get_info = nullptr;
  decltype(&mpv_render_context_render) render_context_render = nullptr;

  // The library, opened on the first call; null when it is not installed or does not fit, which
  // is told once in the log (later calls answer at once, the same).
  static const MpvLibrary* Get();
  // Why Get answers null ("" while it has not been asked or the library is open).
  static std::string Unavailable();
  // The file name Get opens: libmpv's for the client interface the game was built against.
  static std::string DefaultName();
  // Tests: Get opens this file name from now on (one that does not exist stands for a machine
  // without libmpv); empty goes back to DefaultName. A library already opened stays mapped, and
  // players made from it keep working.
  static void UseNameForTesting(const std::string& name);
};

}  // namespace upward
#endif
