# qv_library(<folder> [DEPS <targets>...] [PUBLIC_DEPS <targets>...] [EXCLUDE <files>...])
# Builds every .cpp of src/<folder> into the static library qv_<folder> (a header-only folder
# becomes an interface library). Its include interface is one directory under the build
# tree holding a link to src/<folder> alone (qv_include_dir): a compile sees the folders of
# the targets it links, through CMake's usage requirements (the library's own DEPS and
# PUBLIC_DEPS, and the PUBLIC_DEPS of those, transitively), and no other folder's header.
function(qv_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  qv_include_dir(include_dir ${folder} ${CMAKE_SOURCE_DIR}/src/${folder})
  if(NOT sources)
    if(ARG_DEPS)
      message(FATAL_ERROR "src/${folder} has no sources: declare its DEPS as PUBLIC_DEPS")
    endif()
    add_library(qv_${folder} INTERFACE)
    target_include_directories(qv_${folder} INTERFACE ${include_dir})
    target_link_libraries(qv_${folder} INTERFACE ${ARG_PUBLIC_DEPS})
    return()
  endif()
  add_library(qv_${folder} STATIC ${sources})
  target_include_directories(qv_${folder} PUBLIC ${include_dir})
  target_link_libraries(qv_${folder} PUBLIC fmt::fmt Threads::Threads ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  # The unit tests of the folder see the folders it sees (qv_test_executable).
  set(private_folders ${ARG_DEPS})
  list(FILTER private_folders INCLUDE REGEX "^qv_")
  set_target_properties(qv_${folder} PROPERTIES QV_PRIVATE_DEPS "${private_folders}")
endfunction()

# Sets <var> to a directory of the build tree that holds one symbolic link, <name>, to
# <target_dir>: `#include "<name>/..."` resolves through it and nothing else does.
function(qv_include_dir var name target_dir)
  set(dir ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${target_dir} ${dir}/${name} SYMBOLIC)
  set(${var} ${dir} PARENT_SCOPE)
endfunction()

# Unit tests of one folder: tests/<folder>/CMakeLists.txt when present, otherwise every
# tests/<folder>/*_test.cpp in one executable that links only qv_<folder>.
function(qv_folder_tests folder)
  set(dir ${CMAKE_SOURCE_DIR}/tests/${folder})
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/tests/${folder})
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT tests OR NOT TARGET qv_${folder})
    return()
  endif()
  qv_test_executable(${folder}_test ${folder} ${tests})
endfunction()

function(qv_test_executable name folder)
  add_executable(${name} ${ARGN})
  # Every unit test binary is build/<folder>_test, wherever its CMakeLists.txt is.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_libraries(${name} PRIVATE qv_${folder} GTest::gtest_main)
  # The folder's private dependencies too, for their headers: a static library's private
  # dependencies are on its users' link line anyway.
  get_target_property(private_deps qv_${folder} QV_PRIVATE_DEPS)
  if(private_deps)
    target_link_libraries(${name} PRIVATE ${private_deps})
  endif()
  if(TARGET qv_test_support)
    target_link_libraries(${name} PRIVATE qv_test_support)
  endif()
  target_compile_definitions(${name} PRIVATE QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             QV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()

# qv_system_library(<prefix> <pkg-config module>)
# The system library <module> as the target PkgConfig::<prefix> (pkg_check_modules), linked
# from the static archives that `pkg-config --static` names when the system has all of them:
# a library linked into the program is one shared object less to map, relocate and search
# at every start (bench/startup.md). A module without archives (simdjson and fmt on Debian)
# stays shared. No plugin links these targets: a plugin whose libraries bring the shared
# copy of one of them keeps that copy to itself, since the program exports none of the
# archives' symbols.
function(qv_system_library prefix module)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${module})
  set(archives "")
  foreach(lib IN LISTS ${prefix}_STATIC_LIBRARIES)
    find_library(QV_ARCHIVE_${lib} NAMES lib${lib}.a HINTS ${${prefix}_STATIC_LIBRARY_DIRS})
    if(NOT QV_ARCHIVE_${lib})
      return()
    endif()
    list(APPEND archives ${QV_ARCHIVE_${lib}})
  endforeach()
  list(LENGTH archives count)
  if(count GREATER 1)
    # The archives of one module may refer to each other in any order (cmark-gfm's
    # extensions call its core, which pkg-config lists first).
    list(JOIN archives "," archive_list)
    set(archives "$<LINK_GROUP:RESCAN,${archive_list}>")
  endif()
  set_property(TARGET PkgConfig::${prefix} PROPERTY INTERFACE_LINK_LIBRARIES "${archives}")
endfunction()

# qv_add_plugin(<name> FROM <owner> SOURCES <files>... DEPS <targets>... [USES_PROGRAM])
# The shared object <name>.so that plugin::Plugin loads from the program's directory on first
# use (src/plugin/plugin.h): it holds the code that needs a large library, so that a run which
# never needs it does not load that library. The plugin is put beside the executables of the
# build directory, and the library qv_<owner> that loads it makes sure it is built.
# USES_PROGRAM: the plugin calls the program's own functions (namespace quorvel) instead of
# holding copies of them, whose state (the logger's level and lock) would be apart from the
# program's; every executable exports them (below).
string(APPEND CMAKE_EXE_LINKER_FLAGS
       " -Wl,--dynamic-list=${CMAKE_CURRENT_LIST_DIR}/plugin_exports.list")
function(qv_add_plugin name)
  cmake_parse_arguments(ARG "USES_PROGRAM" "FROM" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  # The fuzz harnesses live in fuzz/ of their build directory.
  set(dir ${CMAKE_BINARY_DIR})
  if(QV_FUZZ)
    set(dir ${CMAKE_BINARY_DIR}/fuzz)
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${dir}
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(NOT ARG_USES_PROGRAM AND NOT QV_SANITIZE AND NOT QV_FUZZ)
    # Every symbol found at link time (clang's sanitizer runtimes come with the program).
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  add_dependencies(qv_${ARG_FROM} ${name})
endfunction()
