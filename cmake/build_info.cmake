# Writes the build information header OUTPUT at build time, and rewrites it only when the
# version or the git hash changed: a rebuild with nothing changed recompiles and relinks
# nothing. The build time is the time of that rewrite. VERSION, GIT_HASH and BUILD_TIME given
# to the configure step (-DQV_VERSION=...) win over what git says.
find_package(Git QUIET)
if(NOT VERSION AND GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --always --dirty
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE VERSION
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT GIT_HASH AND GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE GIT_HASH
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(key "// version=${VERSION} hash=${GIT_HASH} time=${BUILD_TIME}")
if(EXISTS ${OUTPUT})
  file(STRINGS ${OUTPUT} first LIMIT_COUNT 1)
  if(first STREQUAL key)
    return()
  endif()
endif()
if(NOT BUILD_TIME)
  string(TIMESTAMP BUILD_TIME "%Y-%m-%dT%H:%M:%SZ" UTC)
endif()
set(text "${key}\n")
foreach(pair "QV_VERSION;${VERSION}" "QV_GIT_HASH;${GIT_HASH}" "QV_BUILD_TIME;${BUILD_TIME}")
  list(GET pair 0 name)
  list(LENGTH pair n)
  if(n GREATER 1)
    list(GET pair 1 value)
    if(value)
      string(APPEND text "#define ${name} \"${value}\"\n")
    endif()
  endif()
endforeach()
file(WRITE ${OUTPUT} "${text}")
