# Helpers shared by every folder's CMakeLists.

# qv_add_subdirs(<dir>): adds every direct subfolder of <dir> that has a CMakeLists.txt, in name order.
function(qv_add_subdirs dir)
  file(GLOB subdirs LIST_DIRECTORIES true ${dir}/*)
  list(SORT subdirs)
  foreach(sub ${subdirs})
    if(EXISTS ${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()

# The test support headers (qvtest/*.h) that tests, benchmarks and screenshot tools include.
set(QV_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/../shared/tests/support)

# qv_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>])
# One GoogleTest executable per area. Test binaries go to build/tests so build/bin holds only what
# users run; they find the project's libraries in build/bin through their rpath.
function(qv_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${QV_TEST_SUPPORT_DIR})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${QV_BIN_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env QT_QPA_PLATFORM=offscreen QV_BIN_DIR=${QV_BIN_DIR} QV_SOURCE_DIR=${CMAKE_SOURCE_DIR} ${QV_TEST_ENV})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${env}"
    LABELS "${T_LABELS}")
endfunction()

# qv_hidden(<target>): a plug-in or native library exports only what it marks with default visibility.
function(qv_hidden target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# qv_add_bench(<name> SOURCES <files...> LIBS <targets...>): Google Benchmark executables, built into
# build/bench and run by bench/run.sh, never by ctest.
function(qv_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  # Benchmarks that start windows share the tests' QApplication helper.
  target_include_directories(${name} PRIVATE ${QV_TEST_SUPPORT_DIR})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    BUILD_RPATH "${QV_BIN_DIR}")
endfunction()

# Code that goes into a plug-in or native library: position-independent, hidden, and without GNU
# unique symbols (a library holding one can never be unloaded, and a module window must go with its
# library).
function(qv_plugin_code target)
  qv_hidden(${target})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
endfunction()

# qv_exports(<target> <symbols...>): the target's dynamic symbol table holds exactly these entry
# points (a linker version script), so two libraries in one process never bind to each other's copies
# of shared code. The exported-symbols test checks every target named here.
function(qv_exports target)
  list(JOIN ARGN ";\n    " globals)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n    ${globals};\n  local:\n    *;\n};\n" @ONLY)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  set_property(GLOBAL APPEND PROPERTY QV_EXPORT_TARGETS ${target})
  set_property(GLOBAL PROPERTY QV_EXPORTS_${target} "${ARGN}")
endfunction()

# qv_add_module_lib(<name> SOURCES <files...> LIBS <targets...>): a static library of a module's own
# code (its model, its window) or of a game's rules that modules share (games/<name>), compiled as
# plug-in code; the folder is on its include path.
function(qv_add_module_lib name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_LIBS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  qv_plugin_code(${name})
endfunction()

# qv_add_module(<Name> SOURCES <files...> LIBS <targets...> [EXPORTS <symbols...>]): the plug-in
# <Name>.so in build/bin beside the launcher, exporting only pFormShow (or the entries named).
function(qv_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS;EXPORTS" ${ARGN})
  if(NOT M_EXPORTS)
    set(M_EXPORTS pFormShow)
  endif()
  add_library(${name} MODULE ${M_SOURCES})
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} SUFFIX ".so"
                        LIBRARY_OUTPUT_DIRECTORY ${QV_BIN_DIR} AUTOMOC ON)
  qv_plugin_code(${name})
  qv_exports(${name} ${M_EXPORTS})
endfunction()


# qv_add_module_tests(<Name> VIEW <lib> [MODEL <lib>] [WINDOW_LIBS <targets...>]): a module's usual
# tests, from its tests/ folder: <name>_model_tests (model_test.cpp on MODEL, when given) and
# <name>_tests (window_test.cpp on VIEW with the test database). The launcher starting the built
# <Name>.so is a row of launcher/tests/modules.
function(qv_add_module_tests name)
  cmake_parse_arguments(M "" "VIEW;MODEL" "WINDOW_LIBS" ${ARGN})
  string(TOLOWER ${name} lower)
  if(M_MODEL)
    qv_add_test(${lower}_model_tests SOURCES tests/model_test.cpp LIBS ${M_MODEL})
  endif()
  qv_add_test(${lower}_tests SOURCES tests/window_test.cpp LIBS ${M_VIEW} qv_testdb ${M_WINDOW_LIBS})
endfunction()

# qv_add_shot(<name> LIBS <targets...>): the screenshot helper tools/<name>.cpp of a
# tools/screenshot-*.sh script, built into build/tools; not run by ctest.
function(qv_add_shot name)
  cmake_parse_arguments(S "" "" "LIBS" ${ARGN})
  add_executable(${name} tools/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${S_LIBS})
  target_include_directories(${name} PRIVATE ${QV_TEST_SUPPORT_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools BUILD_RPATH "${QV_BIN_DIR}")
endfunction()

# The exported-symbols test, added once every folder has named its targets.
function(qv_add_exports_test)
  get_property(targets GLOBAL PROPERTY QV_EXPORT_TARGETS)
  if(NOT targets)
    return()
  endif()
  set(lines "")
  foreach(t ${targets})
    get_property(syms GLOBAL PROPERTY QV_EXPORTS_${t})
    list(JOIN syms " " syms)
    string(APPEND lines "$<TARGET_FILE:${t}> ${syms}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/exports.txt CONTENT "${lines}")
  find_program(QV_NM NAMES nm REQUIRED)
  add_test(NAME exported_symbols
           COMMAND ${CMAKE_COMMAND} -DNM=${QV_NM} -DLIST=${CMAKE_BINARY_DIR}/exports.txt
                   -P ${CMAKE_SOURCE_DIR}/cmake/check_exports.cmake)
  set_tests_properties(exported_symbols PROPERTIES TIMEOUT 60 LABELS exports)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qv_add_exports_test)
