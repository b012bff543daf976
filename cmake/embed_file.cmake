# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> [-DNAMESPACE=<ns>]
#       [-DREQUIRE_TEXT=<text>] -P embed_file.cmake
# Writes a C++ source that defines `std::string_view SYMBOL` holding the bytes of INPUT.
# With REQUIRE_TEXT, fails unless the input contains that text (a version check).
include(${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake)
if(DEFINED REQUIRE_TEXT)
  file(STRINGS ${INPUT} found REGEX "${REQUIRE_TEXT}" LIMIT_COUNT 1)
  if(NOT found)
    message(FATAL_ERROR "${INPUT} does not contain \"${REQUIRE_TEXT}\": wrong file or version")
  endif()
endif()
qv_bytes_literal(${INPUT} bytes size)
set(open "")
set(close "")
if(DEFINED NAMESPACE)
  set(open "namespace ${NAMESPACE} {\n")
  set(close "}\n")
endif()
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n${open}namespace {\nconst char kBytes[] = {\n${bytes}};\n}\nextern const std::string_view ${SYMBOL}(kBytes, ${size});\n${close}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
