# Every system library is wrapped in an imported target named deps::NAME.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(GTKMM REQUIRED IMPORTED_TARGET gtkmm-3.0)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
pkg_check_modules(SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)
pkg_check_modules(PWQUALITY REQUIRED IMPORTED_TARGET pwquality)
pkg_check_modules(LIBCRYPT REQUIRED IMPORTED_TARGET libxcrypt)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng16)
# Only its version: the transliterator is loaded with dlopen when first needed, not linked.
pkg_check_modules(ICU_I18N REQUIRED icu-i18n)
find_package(nlohmann_json 3.10 REQUIRED)
# giflib has no pkg-config file; CMake's own module finds it.
find_package(GIF 5 REQUIRED)
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
endif()

add_library(deps::gtk ALIAS PkgConfig::GTK3)
add_library(deps::gtkmm ALIAS PkgConfig::GTKMM)
add_library(deps::gio ALIAS PkgConfig::GIO)
add_library(deps::soup ALIAS PkgConfig::SOUP)
add_library(deps::pwquality ALIAS PkgConfig::PWQUALITY)
add_library(deps::crypt ALIAS PkgConfig::LIBCRYPT)
add_library(deps::png ALIAS PkgConfig::LIBPNG)
add_library(deps::json ALIAS nlohmann_json::nlohmann_json)
add_library(deps::gif ALIAS GIF::GIF)
