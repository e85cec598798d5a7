include(CheckLinkerFlag)
# Relative relocations packed into a bitmap (DT_RELR): a fraction of the table the loader reads
# and the pages it touches at start.
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" ORNIFEL_LINKER_PACKS_RELATIVE_RELOCS)
set(ORNIFEL_LOAD_LINK_OPTIONS -Wl,-O1)
if(ORNIFEL_LINKER_PACKS_RELATIVE_RELOCS)
  list(APPEND ORNIFEL_LOAD_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
endif()

# ornifel_shared_library(NAME SOURCES... LIBS... [EXPORTS symbol...]): a shared library of ours in
# bin/lib, finding its siblings through $ORIGIN. With EXPORTS only those symbols are dynamic: every
# other reference binds inside the library when it is linked, so loading it looks up only what it
# imports.
function(ornifel_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;EXPORTS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN"
    CXX_VISIBILITY_PRESET default)
  target_link_options(${name} PRIVATE ${ORNIFEL_LOAD_LINK_OPTIONS})
  if(ARG_EXPORTS)
    list(JOIN ARG_EXPORTS "; " exported)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
    file(GENERATE OUTPUT ${script} CONTENT "{\n  global: ${exported};\n  local: *;\n};\n")
    target_link_options(${name} PRIVATE -Wl,--version-script=${script})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION ${ORNIFEL_INSTALL_LIBDIR})
endfunction()

# ornifel_test(NAME SOURCES... LIBS... [LABELS...] [TIMEOUT s] [OWN_SESSION_BUS] [WAYLAND]): a GoogleTest
# program run by CTest. OWN_SESSION_BUS runs it on a session bus of its own (tests/support/with_own_session_bus),
# for a test that stands in for a bus service. WAYLAND adds NAME_wayland (label "wayland"): the same
# program under a headless Wayland compositor of its own (tests/support/with_own_wayland).
# Label "ui" marks tests that need a display (CI runs everything under Xvfb).
function(ornifel_test)
  cmake_parse_arguments(ARG "OWN_SESSION_BUS;WAYLAND" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  set(name ${ARG_NAME})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock ornifel_test_support)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${ORNIFEL_LIB_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(bus)
  if(ARG_OWN_SESSION_BUS)
    set(bus ${CMAKE_SOURCE_DIR}/tests/support/with_own_session_bus)
  endif()
  set(display)
  if("ui" IN_LIST ARG_LABELS)
    set(display ${CMAKE_SOURCE_DIR}/tests/support/with_own_display)
  endif()
  set(environment "ORNIFEL_SOURCE_DIR=${CMAKE_SOURCE_DIR};ORNIFEL_BINARY_DIR=${CMAKE_BINARY_DIR};G_DEBUG=fatal-criticals;NO_AT_BRIDGE=1")
  add_test(NAME ${name} COMMAND ${display} ${bus} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}" ENVIRONMENT "${environment}")
  if(ARG_WAYLAND)
    add_test(NAME ${name}_wayland COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with_own_wayland ${bus} $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_wayland PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS};wayland"
      ENVIRONMENT "${environment}")
  endif()
endfunction()

# -DORNIFEL_SANITIZE=ON: AddressSanitizer and UndefinedBehaviorSanitizer in everything built here;
# the robustness run accepts such a build's binary.
option(ORNIFEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ORNIFEL_SANITIZE)
  # GCC's flow analysis sees the sanitizers' checks as paths through uninitialised values in
  # libstdc++ (std::regex, std::function): that warning is noise in this build.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
endif()

# ornifel_gresource(TARGET XML C_NAME): compiles the GResource XML (paths relative to the source
# root, so a file's resource path is /org/ornifel/wsl_setup/ and its path in the tree) into TARGET.
# It registers itself when the program starts: every program that links TARGET keeps it.
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
function(ornifel_gresource target xml cname)
  execute_process(
    COMMAND ${GLIB_COMPILE_RESOURCES} --generate-dependencies --sourcedir=${CMAKE_SOURCE_DIR} ${xml}
    OUTPUT_VARIABLE dependencies OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "glib-compile-resources cannot read ${xml}")
  endif()
  string(REPLACE "\n" ";" dependencies "${dependencies}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${xml})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${cname}.c)
  add_custom_command(OUTPUT ${source}
    COMMAND ${GLIB_COMPILE_RESOURCES} --generate-source --c-name ${cname} --sourcedir=${CMAKE_SOURCE_DIR}
            --target=${source} ${xml}
    DEPENDS ${xml} ${dependencies}
    COMMENT "Compiling the style sheets of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
  # A static library's member that nothing calls is left out of the link, constructor and all.
  target_link_options(${target} INTERFACE -Wl,--undefined=${cname}_get_resource)
endfunction()
