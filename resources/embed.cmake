# Turns mkskin's resources.txt (id, kind, file, name per line) into a C++ table
# whose entries pull each file in with .incbin, so that no byte is copied
# through CMake.
file(STRINGS ${LIST} lines)
get_filename_component(dir ${LIST} DIRECTORY)
set(asm "")
set(table "")
set(n 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 id)
  list(GET fields 1 kind)
  list(GET fields 2 name)
  set(sym "vx_resource_${n}")
  string(APPEND asm
    "    \".section .rodata\\n.balign 16\\n${sym}:\\n.incbin \\\"${dir}/${name}\\\"\\n${sym}_end:\\n.previous\\n\"\n")
  string(APPEND table "    {${id}, \"${kind}\", ${sym}_data, ${sym}_end_data},\n")
  math(EXPR n "${n} + 1")
endforeach()
set(decls "")
math(EXPR last "${n} - 1")
foreach(i RANGE ${last})
  string(APPEND decls "extern \"C\" const unsigned char vx_resource_${i}[] __asm__(\"vx_resource_${i}\");\n")
  string(APPEND decls "extern \"C\" const unsigned char vx_resource_${i}_end[] __asm__(\"vx_resource_${i}_end\");\n")
  string(APPEND decls "#define vx_resource_${i}_data vx_resource_${i}\n#define vx_resource_${i}_end_data vx_resource_${i}_end\n")
endforeach()
file(WRITE ${OUT}.new
  "// Made by resources/embed.cmake from ${LIST}.\n"
  "#include \"resources/resources_table.h\"\n\n"
  "__asm__(\n${asm});\n\n${decls}\n"
  "const zResourceEntry vx_resource_table[] = {\n${table}};\n"
  "const unsigned vx_resource_count = ${n};\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
