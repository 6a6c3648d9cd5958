# The program lives in a bundle laid out as on macOS, so the resource-path
# rule (executable folder minus "MacOS" plus "Resources") holds everywhere:
#   <build>/Lumivane.app/Contents/MacOS/Lumivane
#   <build>/Lumivane.app/Contents/Resources/   (all data, writable)
#   <build>/Lumivane.app/Contents/Frameworks/  (our shared libraries)
set(LV_BUNDLE_DIR     ${CMAKE_BINARY_DIR}/Lumivane.app)
set(LV_MACOS_DIR      ${LV_BUNDLE_DIR}/Contents/MacOS)
set(LV_RESOURCES_DIR  ${LV_BUNDLE_DIR}/Contents/Resources)
set(LV_FRAMEWORKS_DIR ${LV_BUNDLE_DIR}/Contents/Frameworks)
# The shipped Resources are assembled here first: the program writes into
# its bundle's Resources as it runs, and tests must start from what ships.
set(LV_RESOURCES_STAGE ${CMAKE_BINARY_DIR}/resources-stage)
file(MAKE_DIRECTORY ${LV_MACOS_DIR} ${LV_RESOURCES_DIR} ${LV_FRAMEWORKS_DIR} ${LV_RESOURCES_STAGE})

# A shared library of ours, placed in Frameworks.
function(lv_framework target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${LV_FRAMEWORKS_DIR}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# An executable that runs from a bundle's MacOS folder and finds the
# Frameworks beside it.
function(lv_bundle_executable target bundle_dir)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${bundle_dir}/Contents/MacOS
    BUILD_RPATH "$ORIGIN/../Frameworks;${LV_FRAMEWORKS_DIR}")
  # The engine is a shared library named before the static libraries that
  # call it; keep it even though nothing before it needs it.
  target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
endfunction()

# lv_add_test(name SOURCES a.cpp ... LIBS x y [XVFB] [APPLESS] [FIGURES] [SERIAL]
#             [TIMEOUT s] [COST s] [LABELS l ...])
# Each test gets a bundle of its own with a fresh copy of the shipped
# Resources at every build, so
# every resource path it computes is right and tests never share data files.
#   default: widget tests on the offscreen platform
#   XVFB:    needs a real X server (OpenGL, whole program): it gets an Xvfb
#            of its own (cmake/run-test.sh), as focus is the server's
#   FIGURES: it reports figures (tests/Figures.h) that the benchmark
#            collects; label "figures"
#   SERIAL:  it compares two speeds measured in the same run, so it runs
#            alone (RUN_SERIAL), label "serial"
#   TIMEOUT: the bound that catches a hang, ten times the test's quiet
#            time or more (default 300 s)
#   COST:    about its quiet time, s, for a long test: ctest starts the
#            costliest first, so that a long one started last does not keep
#            the whole run waiting. ctest keeps it over the times it measured
#            in earlier runs (which it uses for the tests without one).
function(lv_add_test name)
  cmake_parse_arguments(T "XVFB;APPLESS;FIGURES;SERIAL" "TIMEOUT;COST" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  set(bundle ${CMAKE_BINARY_DIR}/tests/${name}.app)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  lv_bundle_executable(${name} ${bundle})
  add_custom_target(${name}_resources
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${bundle}/Contents/Resources
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${LV_RESOURCES_STAGE} ${bundle}/Contents/Resources
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${LV_FRAMEWORKS_DIR} ${bundle}/Contents/Frameworks
    VERBATIM)
  add_dependencies(${name}_resources lv_resources)
  add_dependencies(${name} ${name}_resources)
  # User settings ("last_path") and user data files (history, format
  # choice, profile values) go to folders of the test's own, never the
  # developer's, never another test's running at the same time, and empty
  # at every start.
  set(config ${CMAKE_BINARY_DIR}/tests/${name}.config)
  set(data ${CMAKE_BINARY_DIR}/tests/${name}.data)
  # The test fails when it changed its bundle's Resources.
  add_test(NAME ${name}
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/run-test.sh ${config} ${data} $<TARGET_FILE:${name}>
      ${bundle}/Contents/Resources)
  set(env "ORVALTA_AUDIO=null" "LV_TEST_BUNDLE=${bundle}" "LV_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      "XDG_CONFIG_HOME=${config}" "XDG_DATA_HOME=${data}" ${T_ENV})
  if(T_XVFB)
    list(APPEND env "LV_OWN_DISPLAY=1")
  else()
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The test's time bound is its hang bound, three times what it names (a
  # loaded machine runs the suite several times slower): QtTest's own
  # per-function limit (five minutes unless told) follows it, so a slow
  # function on a busy machine is not taken for a hung one.
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  math(EXPR function_timeout_ms "${T_TIMEOUT} * 1000")
  list(APPEND env "QTEST_FUNCTION_TIMEOUT=${function_timeout_ms}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
  if(T_COST)
    set_tests_properties(${name} PROPERTIES COST ${T_COST})
  endif()
  set(labels ${T_LABELS})
  if(T_FIGURES)
    list(APPEND labels figures)
  endif()
  if(T_SERIAL)
    list(APPEND labels serial)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL ON)
  endif()
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# Runs a long test as several ctest entries side by side. Each string of
# PARTS names test functions, or data rows as function:row (spaces between,
# quotes around a row with spaces), that ${name}_part<N> runs alone; the
# test ${name} itself then runs everything no part names, so a function or
# row added later, or renamed, still runs. Call it once the test's
# properties are set: the parts take them over, each with settings and data
# folders of its own. COST: about each part's quiet time, s (lv_add_test).
function(lv_test_parts name)
  cmake_parse_arguments(P "" "COST" "PARTS" ${ARGN})
  get_test_property(${name} ENVIRONMENT env)
  list(FILTER env EXCLUDE REGEX "^XDG_(CONFIG|DATA)_HOME=")
  set(properties TIMEOUT LABELS FIXTURES_REQUIRED PROCESSORS RUN_SERIAL RESOURCE_LOCK)
  set(bundle ${CMAKE_BINARY_DIR}/tests/${name}.app)
  set(named)
  set(n 0)
  foreach(part IN LISTS P_PARTS)
    math(EXPR n "${n} + 1")
    separate_arguments(functions UNIX_COMMAND "${part}")
    list(APPEND named ${functions})
    set(config ${CMAKE_BINARY_DIR}/tests/${name}_part${n}.config)
    set(data ${CMAKE_BINARY_DIR}/tests/${name}_part${n}.data)
    add_test(NAME ${name}_part${n}
      COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/run-test.sh ${config} ${data} $<TARGET_FILE:${name}>
        ${bundle}/Contents/Resources ${functions})
    set_tests_properties(${name}_part${n} PROPERTIES
      ENVIRONMENT "${env};XDG_CONFIG_HOME=${config};XDG_DATA_HOME=${data}")
    foreach(property IN LISTS properties)
      get_test_property(${name} ${property} value)
      if(value)
        set_property(TEST ${name}_part${n} PROPERTY ${property} ${value})
      endif()
    endforeach()
    if(P_COST)
      set_tests_properties(${name}_part${n} PROPERTIES COST ${P_COST})
    endif()
  endforeach()
  list(JOIN named "|" named)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "LV_TEST_OTHER_THAN=${named}")
endfunction()
