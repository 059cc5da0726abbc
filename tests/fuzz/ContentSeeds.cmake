# Seeds for the content fuzz targets, from the content folder: templates, sprites, a few stage
# recordings as input scripts, and command lines (one argument a line).
file(MAKE_DIRECTORY ${SEEDS}/fuzz_template ${SEEDS}/fuzz_svg_size ${SEEDS}/fuzz_svg_guard
     ${SEEDS}/fuzz_input_script ${SEEDS}/fuzz_options ${SEEDS}/fuzz_stored_list)
file(GLOB_RECURSE templates ${CONTENT}/Prefabs/*.json)
foreach(file ${templates})
  get_filename_component(name ${file} NAME)
  # Twenty stages are enough to show their shape; the other templates each differ.
  if(name MATCHES "^Stage([0-9]+)\\.json$" AND CMAKE_MATCH_1 GREATER 20)
    continue()
  endif()
  file(COPY_FILE ${file} ${SEEDS}/fuzz_template/${name} ONLY_IF_DIFFERENT)
endforeach()
file(GLOB_RECURSE sprites ${CONTENT}/Sprites/*.svg)
foreach(file ${sprites})
  file(RELATIVE_PATH relative ${CONTENT}/Sprites ${file})
  string(REPLACE "/" "_" name ${relative})
  file(COPY_FILE ${file} ${SEEDS}/fuzz_svg_size/${name} ONLY_IF_DIFFERENT)
  file(COPY_FILE ${file} ${SEEDS}/fuzz_svg_guard/${name} ONLY_IF_DIFFERENT)
endforeach()
file(WRITE ${SEEDS}/fuzz_svg_guard/use-tree.svg
     "<svg width='9' height='9'><defs><rect id='a'/><g id='b'><use href='#a'/><use href='#a'/></g>"
     "<g id='c'><use xlink:href='#b'/><use href='#b'/></g></defs><use href='#c'/>"
     "<style>rect{fill:url(#b)}</style></svg>")
# The stored list: the first byte chooses text ('0'), text repeated past the cap ('1') or a blob
# ('2').
file(WRITE ${SEEDS}/fuzz_stored_list/list.txt
     "0{\"apps\":[{\"Platform\":1,\"Package\":\"a.one\",\"Title\":\"One\",\"URL\":\"https://p/a\",\"VideoURL\":\"https://v/a.mp4\"}]}")
file(WRITE ${SEEDS}/fuzz_stored_list/long.txt "1{\"apps\":[]}")
# A few stages' recordings, whatever suffix their names carry (one per player path).
file(GLOB recordings ${CONTENT}/Recordings/*.txt)
foreach(file ${recordings})
  get_filename_component(name ${file} NAME)
  if(name MATCHES "^Stage(1|2|3|10|50|100|200)[.]")
    file(COPY_FILE ${file} ${SEEDS}/fuzz_input_script/${name} ONLY_IF_DIFFERENT)
  endif()
endforeach()
file(WRITE ${SEEDS}/fuzz_input_script/every-event.txt
     "# comment\n0 tap 0.5 0.5\n0.1 down 0 0\n0.2 move 1 1\n0.3 up 0.5 0.5\n1 back\n1.5 key-up\n2 pause\n3 resume\n")
file(WRITE ${SEEDS}/fuzz_options/headless.txt
     "--headless\n--seconds\n20\n--input\nscript.txt\n--dump\n--seed\n7\n--locale\nfr_FR\n")
file(WRITE ${SEEDS}/fuzz_options/prefs.txt
     "--headless\n--pref\nCoin=120\n--pref\ncpvideo=cached\n--data\nd\n--pref-dir\np\n")
file(WRITE ${SEEDS}/fuzz_options/shots.txt
     "--screenshot\na.png\n--screenshot-at\n1.5\nb.png\n--stage-test\n3\n--help\n")
