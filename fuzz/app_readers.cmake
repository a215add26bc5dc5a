# Harnesses of the readers above the archive: the browse tree, the bookmark files, the skin
# archives, the pictures and the PDF page through our device.
add_executable(app_fuzz_seeds app_seeds.cpp)
target_link_libraries(app_fuzz_seeds PRIVATE app)

function(vx_add_app_fuzzer name kind)
  vx_add_fuzzer(${name} SOURCES ${name}.cpp LIBS app
                # fontconfig keeps its cache to the end of the process.
                SEEDS_COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                              $<TARGET_FILE:app_fuzz_seeds> ${kind}
                SEEDS_DEPENDS app_fuzz_seeds ${ARGN})
endfunction()

vx_add_app_fuzzer(app_browse_db browse mkarchive)
vx_add_app_fuzzer(app_bookmark_db bookmark_db)
vx_add_app_fuzzer(app_bookmark_export bookmark_export)
vx_add_app_fuzzer(app_skin_pak skin_pak)
vx_add_app_fuzzer(app_intro_pak intro_pak)
vx_add_app_fuzzer(app_bmp bmp)
vx_add_app_fuzzer(app_pcx pcx)
vx_add_app_fuzzer(app_pdf pdf mkpdftest)
