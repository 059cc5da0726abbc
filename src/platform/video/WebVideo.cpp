/*
 * Plays a file from the Emscripten file system in a hidden page element and hands its pictures to
 * C++ as bytes. The constructor opens an entry in a table kept on Module and stores its number;
 * later calls find the entry by that number, and the destructor removes it. TakePicture needs two
 * calls because the size is known only after the draw: upward_video_take draws and reports width
 * and height, then upward_video_copy fills the buffer sized from them.
 */
#include "platform/video/WebVideo.h"

#include <emscripten/emscripten.h>

// The page's side: one entry a video, keyed by a number the game holds. The file's bytes become
// a blob address (the element reads nothing from the network), and a picture is taken only when
// the element has moved on to another one.
// clang-format off
EM_JS(int, upward_video_open, (const char* path, int loop), {
  var table = Module.upwardVideos || (Module.upwardVideos = {next: 1, items: {}});
  var id = table.next++;
  var entry = {failed: false, last: -1, pixels: null, width: 0, height: 0, url: null};
  table.items[id] = entry;
  try {
    var bytes = FS.readFile(UTF8ToString(path));
    entry.url = URL.createObjectURL(new Blob([bytes], {type: "video/mp4"}));
  } catch (e) {
    // The number is still returned, so failed() can report the unreadable file and closing can
    // delete the entry.
    entry.failed = true;
    return id;
  }
  var video = document.createElement("video");
  video.muted = true;
  video.loop = !!loop;
  video.playsInline = true;
  video.setAttribute("aria-hidden", "true");
  video.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;pointer-events:none";
  video.onerror = function () { entry.failed = true; };
  video.src = entry.url;
  document.body.appendChild(video);
  var playing = video.play();
  if (playing && playing.catch) playing.catch(function () { entry.failed = true; });
  entry.video = video;
  entry.canvas = document.createElement("canvas");
  entry.context = entry.canvas.getContext("2d", {willReadFrequently: true});
  return id;
});

// Scaling only shrinks: a 1024 by 512 video with maxSide 512 gives k = 0.5 and a 512 by 256
// picture, while a smaller video keeps its size. Neither side drops below 1.
EM_JS(int, upward_video_take, (int id, int maxSide, int* width, int* height), {
  var entry = Module.upwardVideos && Module.upwardVideos.items[id];
  if (!entry || entry.failed || !entry.video) return 0;
  var video = entry.video;
  if (video.readyState < 2 || video.videoWidth === 0 || video.currentTime === entry.last) return 0;
  var k = Math.min(1, maxSide / Math.max(video.videoWidth, video.videoHeight));
  var w = Math.max(1, Math.floor(video.videoWidth * k));
  var h = Math.max(1, Math.floor(video.videoHeight * k));
  if (entry.canvas.width !== w || entry.canvas.height !== h) {
    // Setting either size clears a canvas, so it happens only when the size has changed.
    entry.canvas.width = w;
    entry.canvas.height = h;
  }
  entry.context.drawImage(video, 0, 0, w, h);
  entry.pixels = entry.context.getImageData(0, 0, w, h).data;
  entry.width = w;
  entry.height = h;
  entry.last = video.currentTime;
  HEAP32[width >> 2] = w;
  HEAP32[height >> 2] = h;
  return 1;
});

// Call this only after a take that returned 1, since pixels is null otherwise; the target must
// hold width × height × 4 bytes.
EM_JS(void, upward_video_copy, (int id, unsigned char* to), {
  var entry = Module.upwardVideos.items[id];
  HEAPU8.set(entry.pixels, to);
  entry.pixels = null;
});

EM_JS(int, upward_video_failed, (int id), {
  var entry = Module.upwardVideos && Module.upwardVideos.items[id];
  return !entry || entry.failed ? 1 : 0;
});

EM_JS(void, upward_video_close, (int id), {
  var table = Module.upwardVideos;
  var entry = table && table.items[id];
  if (!entry) return;
  if (entry.video) {
    // Without a source, load() makes the element let go of the file before its blob address is
    // revoked.
    entry.video.pause();
    entry.video.removeAttribute("src");
    entry.video.load();
    entry.video.remove();
  }
  if (entry.url) URL.revokeObjectURL(entry.url);
  delete table.items[id];
});
// clang-format on

namespace upward {

WebVideo::WebVideo(const std::string& file, bool loop)
    : id_(upward_video_open(file.c_str(), loop ? 1 : 0)) {}

WebVideo::~WebVideo() { upward_video_close(id_); }

bool WebVideo::TakePicture(int maxSide, std::vector<std::uint8_t>& pixels, int& width,
                           int& height) {
  int w = 0;
  int h = 0;
  // With no new picture the caller's pixels, width and height stay as they were.
  if (upward_video_take(id_, maxSide, &w, &h) == 0) return false;
  pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  upward_video_copy(id_, pixels.data());
  width = w;
  height = h;
  return true;
}

bool WebVideo::failed() const { return upward_video_failed(id_) != 0; }

}  // namespace upward
