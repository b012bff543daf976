# cmake -DINPUT_DIR=<dir> -DOUTPUT=<file.cpp> -DINCLUDE=<header> -DTYPE=<struct>
#       -DSYMBOL=<name> -DNAMESPACE=<ns> -P embed_tree.cmake
# Writes a C++ source that defines `std::span<const TYPE> SYMBOL`: one {path, bytes} for
# every file below INPUT_DIR, the path relative to it, sorted. TYPE is declared in INCLUDE
# as an aggregate of two std::string_view, and SYMBOL as extern.
include(${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${INPUT_DIR} ${INPUT_DIR}/*)
list(SORT files)
set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  qv_bytes_literal(${INPUT_DIR}/${file} bytes size)
  string(APPEND arrays "const char kFile${index}[] = {\n${bytes}};\n")
  string(APPEND entries "    {\"${file}\", std::string_view(kFile${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from the files below ${INPUT_DIR}; do not edit.\n#include \"${INCLUDE}\"\n\nnamespace ${NAMESPACE} {\nnamespace {\n${arrays}const ${TYPE} kFiles[] = {\n${entries}};\n}  // namespace\n\nconst std::span<const ${TYPE}> ${SYMBOL}(kFiles);\n\n}  // namespace ${NAMESPACE}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
