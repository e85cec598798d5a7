# The message catalogue. Every app/l10n/app_*.arb is checked at build time by ornifel_arb_gen and
# turned into C++ classes (one per locale) in ${CMAKE_CURRENT_BINARY_DIR}/generated/app/l10n; a
# broken file fails the build with its name and key.
set(L10N_DIR ${CMAKE_CURRENT_SOURCE_DIR}/l10n)
set(L10N_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/app/l10n)

# The generator is a build tool, not part of the module that the glob above collected.
get_target_property(l10n_app_sources setup_app_core SOURCES)
list(FILTER l10n_app_sources EXCLUDE REGEX "/app/l10n/generator/")
set_property(TARGET setup_app_core PROPERTY SOURCES ${l10n_app_sources})

add_executable(ornifel_arb_gen ${L10N_DIR}/generator/arb_generator.cc)
target_link_libraries(ornifel_arb_gen PRIVATE deps::json)
set_target_properties(ornifel_arb_gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

file(GLOB L10N_ARB_FILES CONFIGURE_DEPENDS ${L10N_DIR}/app_*.arb)
list(SORT L10N_ARB_FILES)
set(L10N_GENERATED
    ${L10N_OUT}/app_localizations.h
    ${L10N_OUT}/app_localizations_languages.h
    ${L10N_OUT}/app_localizations_table.cc)
foreach(arb ${L10N_ARB_FILES})
  get_filename_component(arb_name ${arb} NAME_WE)
  string(REGEX REPLACE "^app_" "" arb_tag ${arb_name})
  list(APPEND L10N_GENERATED ${L10N_OUT}/app_localizations_${arb_tag}.cc)
endforeach()

# The generator rewrites only files whose content changed, so a stamp is the output and the
# sources are byproducts: an edit of one language rebuilds that language alone.
add_custom_command(
  OUTPUT ${L10N_OUT}/generated.stamp
  BYPRODUCTS ${L10N_GENERATED}
  COMMAND ornifel_arb_gen --template ${L10N_DIR}/app_en.arb --output ${L10N_OUT} ${L10N_ARB_FILES}
  COMMAND ${CMAKE_COMMAND} -E touch ${L10N_OUT}/generated.stamp
  DEPENDS ornifel_arb_gen ${L10N_ARB_FILES}
  COMMENT "Checking the message catalogue and generating its classes"
  VERBATIM)
target_sources(setup_app_core PRIVATE ${L10N_OUT}/generated.stamp ${L10N_GENERATED})
