# Harnesses of the readers in foundation, system and archive.
set(cut $<TARGET_FILE:seed_cut>)

vx_add_fuzzer(data_block_fuzz SOURCES data_block_fuzz.cpp LIBS archive
  SEEDS_COMMAND ${cut} blocks ${VX_SAMPLE_DIR}/archive/browse.db 2048 browse-
  SEEDS_DEPENDS seed_cut)
vx_add_fuzzer(data_file_fuzz SOURCES data_file_fuzz.cpp LIBS archive
  SEEDS_COMMAND ${cut} data-files ${VX_SAMPLE_DIR}/archive/browse.db 2048 browse-
  SEEDS_DEPENDS seed_cut)
vx_add_fuzzer(symbol_table_fuzz SOURCES symbol_table_fuzz.cpp LIBS foundation
  SEEDS_COMMAND ${cut} symbols ${VX_SAMPLE_DIR}/archive/VXSearch.symbols 40 symbols-
  SEEDS_DEPENDS seed_cut)
vx_add_fuzzer(issue_index_fuzz SOURCES issue_index_fuzz.cpp LIBS archive
  SEEDS_COMMAND ${cut} issues ${VX_SAMPLE_DIR}/archive/VXSearch.issues 2 120 issues-
  SEEDS_DEPENDS seed_cut)
vx_add_fuzzer(query_fuzz SOURCES query_fuzz.cpp LIBS archive DICT query.dict
  SEEDS_COMMAND ${cut} queries ${VX_SAMPLE_DIR}/archive/groundtruth.txt query-
  SEEDS_DEPENDS seed_cut)
# No generator writes INI files: a few small ones of the shapes the settings take.
vx_add_fuzzer(ini_fuzz SOURCES ini_fuzz.cpp LIBS system
  SEEDS_COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/ini_seeds .
  SEEDS_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ini_seeds/settings.ini)
# The skin's own sounds, the small ones.
vx_add_fuzzer(sound_fuzz SOURCES sound_fuzz.cpp LIBS system
  SEEDS_COMMAND ${CMAKE_COMMAND} -E copy ${VX_SAMPLE_DIR}/skin/sound117.wav
                ${VX_SAMPLE_DIR}/skin/sound118.wav ${VX_SAMPLE_DIR}/skin/sound127.wav .)
# The sample's document names, as the viewer opens them.
vx_add_fuzzer(document_name_fuzz SOURCES document_name_fuzz.cpp LIBS archive
  SEEDS_COMMAND ${cut} names ${VX_SAMPLE_DIR}/archive name-
  SEEDS_DEPENDS seed_cut)
# Stored paths: the document and folder names of the sample's browse tree.
vx_add_fuzzer(path_text_fuzz SOURCES path_text_fuzz.cpp LIBS system
  SEEDS_COMMAND ${cut} names ${VX_SAMPLE_DIR}/archive name-
  SEEDS_DEPENDS seed_cut)
