# Helpers every component uses to declare its libraries, plug-ins, table
# modules, programs, tests and fuzz targets, so they build, install and test
# the same way.

set(QUILLON_BUILD_LIBDIR ${CMAKE_BINARY_DIR}/lib)
set(QUILLON_BUILD_BINDIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${QUILLON_BUILD_LIBDIR})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${QUILLON_BUILD_BINDIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/archive)

# Where plug-ins and table modules are installed; the loaders try these first.
set(QUILLON_PLUGIN_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/quillon)
set(QUILLON_TESSEL_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/tessel)
set(QUILLON_PLUGIN_DIR "${CMAKE_INSTALL_FULL_LIBDIR}/quillon/")
set(QUILLON_TESSEL_DIR "${CMAKE_INSTALL_FULL_LIBDIR}/tessel/")

# Installed programs, libraries and modules find the installed libraries
# through run paths relative to their own place ($ORIGIN), so an install into
# any prefix, or staged with DESTDIR and moved, runs without environment
# variables.
function(_quillon_origin_rpath out from_dir)
  file(RELATIVE_PATH rel /x/${from_dir} /x/${CMAKE_INSTALL_LIBDIR})
  if(rel STREQUAL "")
    set(${out} "$ORIGIN" PARENT_SCOPE)
  else()
    set(${out} "$ORIGIN/${rel}" PARENT_SCOPE)
  endif()
endfunction()
set(CMAKE_BUILD_RPATH "${QUILLON_BUILD_LIBDIR}")

# Installed targets are linked with their install run path already: the
# build tree has the install's layout (bin/ beside lib/), so $ORIGIN finds
# the same libraries in both. Rewriting the run path at install time instead
# makes CMake pad the build-tree one with an empty element, which the loader
# reads as the current directory: a library in whatever directory a
# build-tree program is started from would be loaded.
function(_quillon_install_rpath target rpath)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}"
                                             BUILD_WITH_INSTALL_RPATH ON)
endfunction()

set(QUILLON_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter)
if(QUILLON_WERROR)
  list(APPEND QUILLON_WARNING_FLAGS -Werror)
endif()

if(QUILLON_SANITIZE)
  add_compile_options(-fsanitize=${QUILLON_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${QUILLON_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The function-type check needs the C++ runtime, which C programs
    # linking our libraries do not pull in.
    add_compile_options(-fno-sanitize=function)
  endif()
endif()
# In a fuzz build, every library gets coverage instrumentation too.
if(QUILLON_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(QUILLON_MEM_DEBUG)
  add_compile_definitions(QUILLON_MEM_DEBUG=1)
endif()

# Environment for every test: the build tree's lib/ is the default search
# path through which modules are found (the install dirs are tried first).
set(QUILLON_TEST_ENV
  "LD_LIBRARY_PATH=${QUILLON_BUILD_LIBDIR}"
  "QUILLON_BUILD_DIR=${CMAKE_BINARY_DIR}"
  "QUILLON_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

set_property(GLOBAL PROPERTY QUILLON_HEADER_DIRS "")

function(_quillon_code_flags target)
  target_compile_options(${target} PRIVATE ${QUILLON_WARNING_FLAGS}
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # The module folders as configured, and relative to the library folder
  # (for loaders that look beside their own installed library).
  file(RELATIVE_PATH plugin_sub /x/${CMAKE_INSTALL_LIBDIR} /x/${QUILLON_PLUGIN_INSTALL_DIR})
  file(RELATIVE_PATH tessel_sub /x/${CMAKE_INSTALL_LIBDIR} /x/${QUILLON_TESSEL_INSTALL_DIR})
  target_compile_definitions(${target} PRIVATE
    QUILLON_PLUGIN_DIR="${QUILLON_PLUGIN_DIR}"
    QUILLON_TESSEL_DIR="${QUILLON_TESSEL_DIR}"
    QUILLON_PLUGIN_SUBDIR="${plugin_sub}/"
    QUILLON_TESSEL_SUBDIR="${tessel_sub}/")
endfunction()

# quillon_add_library(<target> PKG <pc-name> DESCRIPTION <text>
#   INCLUDE_DIR <dir holding the header subfolder> SOURCES ...
#   [LINK_PUBLIC ...] [LINK_PRIVATE ...] [PC_REQUIRES ...] [PC_LIBS_PRIVATE ...])
# Builds lib<target>.so with a SONAME, installs it, its headers under
# include/quillon/ and a pkg-config file.
function(quillon_add_library target)
  cmake_parse_arguments(A "" "PKG;DESCRIPTION;INCLUDE_DIR"
    "SOURCES;LINK_PUBLIC;LINK_PRIVATE;PC_REQUIRES;PC_LIBS_PRIVATE" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  _quillon_code_flags(${target})
  _quillon_origin_rpath(rpath ${CMAKE_INSTALL_LIBDIR})
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  _quillon_install_rpath(${target} "${rpath}")
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${A_INCLUDE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/quillon>)
  target_link_libraries(${target} PUBLIC ${A_LINK_PUBLIC} PRIVATE ${A_LINK_PRIVATE})
  install(TARGETS ${target} EXPORT quillonTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillon)
  set_property(GLOBAL APPEND PROPERTY QUILLON_EXPORTED_LIBRARIES ${target})
  install(DIRECTORY ${A_INCLUDE_DIR}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillon
          FILES_MATCHING PATTERN "*.h")
  set_property(GLOBAL APPEND PROPERTY QUILLON_HEADER_DIRS ${A_INCLUDE_DIR})
  if(A_PKG)
    string(REPLACE ";" " " PC_REQUIRES "${A_PC_REQUIRES}")
    # The libraries are C++ inside: a static link needs its runtime.
    string(REPLACE ";" " " PC_LIBS_PRIVATE "${A_PC_LIBS_PRIVATE};-lstdc++")
    set(PC_NAME ${A_PKG})
    set(PC_DESCRIPTION "${A_DESCRIPTION}")
    set(PC_LIBNAME ${target})
    file(RELATIVE_PATH PC_UP /x/${CMAKE_INSTALL_LIBDIR}/pkgconfig /x)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/library.pc.in
                   ${CMAKE_BINARY_DIR}/pkgconfig/${A_PKG}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${A_PKG}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endif()
endfunction()

# quillon_add_plugin(<target> SOURCES ... [LINK ...] [OUTPUT_NAME name] [TABLE] [NO_INSTALL])
# A module loaded by name at run time; TABLE puts it with the charset tables,
# NO_INSTALL keeps test modules out of an install.
function(quillon_add_plugin target)
  cmake_parse_arguments(A "TABLE;NO_INSTALL" "OUTPUT_NAME" "SOURCES;LINK" ${ARGN})
  add_library(${target} MODULE ${A_SOURCES})
  _quillon_code_flags(${target})
  target_link_libraries(${target} PRIVATE ${A_LINK})
  # Under sanitizers the runtime lives in the executable, so modules keep
  # undefined references to it.
  if(NOT QUILLON_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  if(A_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  if(A_NO_INSTALL)
    return()
  elseif(A_TABLE)
    # Table modules link nothing of the project: no run path.
    set(dest ${QUILLON_TESSEL_INSTALL_DIR})
    _quillon_install_rpath(${target} "")
  else()
    # Installed one folder below the libraries, built beside them.
    set(dest ${QUILLON_PLUGIN_INSTALL_DIR})
    _quillon_origin_rpath(rpath ${dest})
    _quillon_install_rpath(${target} "${rpath};$ORIGIN")
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION ${dest})
endfunction()

# quillon_add_program(<target> SOURCES ... [LINK ...] [NO_INSTALL])
function(quillon_add_program target)
  cmake_parse_arguments(A "NO_INSTALL" "" "SOURCES;LINK" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_compile_options(${target} PRIVATE ${QUILLON_WARNING_FLAGS})
  target_link_libraries(${target} PRIVATE ${A_LINK})
  if(NOT A_NO_INSTALL)
    _quillon_origin_rpath(rpath ${CMAKE_INSTALL_BINDIR})
    _quillon_install_rpath(${target} "${rpath}")
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# Registers a command as a test with the shared environment.
# quillon_add_test(<name> COMMAND ... [LABELS ...] [ENV ...] [TIMEOUT s] [WORKING_DIRECTORY d])
function(quillon_add_test name)
  cmake_parse_arguments(A "" "TIMEOUT;WORKING_DIRECTORY" "COMMAND;LABELS;ENV" ${ARGN})
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${A_COMMAND} WORKING_DIRECTORY ${A_WORKING_DIRECTORY})
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "${QUILLON_TEST_ENV};${A_ENV}")
endfunction()

# quillon_add_gtest(<target> SOURCES ... [LINK ...] [LABELS ...] [ENV ...] [TIMEOUT s])
# One GoogleTest program, registered as one CTest test.
find_package(GTest QUIET)
function(quillon_add_gtest target)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LINK;LABELS;ENV" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_compile_options(${target} PRIVATE ${QUILLON_WARNING_FLAGS})
  target_link_libraries(${target} PRIVATE ${A_LINK} GTest::gtest GTest::gtest_main)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  quillon_add_test(${target} COMMAND ${target} LABELS ${A_LABELS} ENV ${A_ENV}
                   TIMEOUT ${A_TIMEOUT})
endfunction()

# quillon_add_export_test(<target> <allowed-list-file>)
# Fails when the module exports a defined dynamic symbol the list does not
# allow (one exact name or /regex/ per line).
function(quillon_add_export_test target allowed)
  quillon_add_test(exports_${target}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/check_exports.py
            $<TARGET_FILE:${target}> ${allowed})
endfunction()

# quillon_add_fuzzer(<name> SOURCES ... [LINK ...] [SECONDS n])
# The sources define LLVMFuzzerTestOneInput. With QUILLON_FUZZ and clang the
# target is a libFuzzer binary; otherwise it links a small driver that replays
# the corpus in fuzz/corpus/<name>/ and mutated random inputs for a few
# seconds, registered as a test (label fuzz).
function(quillon_add_fuzzer name)
  cmake_parse_arguments(A "" "SECONDS" "SOURCES;LINK" ${ARGN})
  if(NOT A_SECONDS)
    set(A_SECONDS 3)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${QUILLON_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${A_LINK})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  if(QUILLON_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/fuzz_driver.cc)
    quillon_add_test(fuzz_${name} COMMAND ${name} -seconds=${A_SECONDS} ${corpus}
                     LABELS fuzz)
  endif()
endfunction()

# Compiles every public header on its own, as C99 and as C++.
function(quillon_finish_header_checks)
  get_property(dirs GLOBAL PROPERTY QUILLON_HEADER_DIRS)
  if(NOT dirs OR NOT QUILLON_TESTS)
    return()
  endif()
  set(srcs "")
  foreach(dir IN LISTS dirs)
    file(GLOB_RECURSE headers RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*.h)
    foreach(h IN LISTS headers)
      string(MAKE_C_IDENTIFIER "${h}" id)
      set(c ${CMAKE_BINARY_DIR}/header_checks/${id}.c)
      set(cc ${CMAKE_BINARY_DIR}/header_checks/${id}.cc)
      file(CONFIGURE OUTPUT ${c} CONTENT "#include <${h}>\n#include <${h}>\nint header_check_${id}_c;\n")
      file(CONFIGURE OUTPUT ${cc} CONTENT "#include <${h}>\nint header_check_${id}_cc;\n")
      list(APPEND srcs ${c} ${cc})
    endforeach()
  endforeach()
  add_library(header_checks OBJECT ${srcs})
  target_include_directories(header_checks PRIVATE ${dirs})
  target_compile_options(header_checks PRIVATE -Wall -Wextra -Werror -pedantic
    $<$<COMPILE_LANGUAGE:C>:-std=c99>)
endfunction()

# Installs the CMake package: find_package(quillon) gives the imported
# targets quillon::ombu, quillon::tessel and quillon::cellcore.
function(quillon_finish_install)
  get_property(libs GLOBAL PROPERTY QUILLON_EXPORTED_LIBRARIES)
  if(NOT libs)
    return()
  endif()
  set(dir ${CMAKE_INSTALL_LIBDIR}/cmake/quillon)
  install(EXPORT quillonTargets NAMESPACE quillon:: DESTINATION ${dir})
  include(CMakePackageConfigHelpers)
  file(WRITE ${CMAKE_BINARY_DIR}/cmake/quillonConfig.cmake
    "include(\${CMAKE_CURRENT_LIST_DIR}/quillonTargets.cmake)\n")
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/quillonConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/cmake/quillonConfig.cmake
                ${CMAKE_BINARY_DIR}/cmake/quillonConfigVersion.cmake DESTINATION ${dir})
endfunction()
