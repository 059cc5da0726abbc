# Checks the include direction between folders: cmake -DSRC=<src folder> -P IncludeRules.cmake
# Each rule: files under a folder may not include headers from the listed folders.
set(rules
  "platform|core/ world/ hazards/ effects/ screens/ text/ services/ app/"
  "platform/render|platform/ui/ platform/particles/"
)
# The game's folders, lowest first: each includes only the engine and the folders before it, and
# tells the ones after it through what they register (a scene service, a callback).
set(game_order core effects text world hazards services screens app)
set(above "")
list(REVERSE game_order)
foreach(folder ${game_order})
  if(above)
    list(JOIN above " " forbidden)
    list(APPEND rules "${folder}|${forbidden}")
  endif()
  list(APPEND above "${folder}/")
endforeach()

set(broken "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 forbidden)
  string(REPLACE " " ";" forbidden "${forbidden}")
  file(GLOB_RECURSE files ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line ${includes})
      foreach(prefix ${forbidden})
        string(FIND "${line}" "#include \"${prefix}" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH rel ${SRC} ${file})
          string(APPEND broken "\n  ${rel}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(broken)
  message(FATAL_ERROR "includes against the folder direction:${broken}")
endif()
