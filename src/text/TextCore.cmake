# The text subsystem's pure parts (index, base64, UTF-8, records), shared with the text packer and
# the fuzz targets, which build them without the engine.
set(UPWARD_TEXT_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DbsIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Base64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Utf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/B_UI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/B_UIs.cpp
)
