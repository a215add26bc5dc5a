# The search smoke finds a planted word on its page with the PDF library's own text extraction.
if(TARGET app_search_smoke)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler)
  target_link_libraries(app_search_smoke PRIVATE PkgConfig::POPPLER)
endif()
