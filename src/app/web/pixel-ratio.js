// SDL sizes the canvas at its CSS size times the device pixel ratio it reads from here; the page
// answers with the ratio it can draw 30 times a second (upwardPixelRatio in shell.html).
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function () {
    return Module['upwardPixelRatio'] ? Module['upwardPixelRatio']() : (window.devicePixelRatio || 1);
  },
});
