# Copies the packed language folders into the seed folders of the text fuzz targets.
file(GLOB folders LIST_DIRECTORIES true ${DATA}/DB*)
file(MAKE_DIRECTORY ${SEEDS}/fuzz_text_dbs_index ${SEEDS}/fuzz_text_base64)
foreach(folder ${folders})
  get_filename_component(name ${folder} NAME)
  file(COPY_FILE ${folder}/dbs.txt ${SEEDS}/fuzz_text_dbs_index/${name}.txt ONLY_IF_DIFFERENT)
  file(COPY_FILE ${folder}/ui.txt ${SEEDS}/fuzz_text_base64/${name}.txt ONLY_IF_DIFFERENT)
endforeach()
