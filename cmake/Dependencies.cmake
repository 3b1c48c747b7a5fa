# The libraries the engine links, all from Debian packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ZDEP REQUIRED IMPORTED_TARGET
  sdl2 glesv2 egl pugixml fmt libwebp stb openal sndfile freetype2 libpcre2-32 tinygltf
  ogg vorbis vorbisfile libsodium)
# libtheoradec is loaded at the first Theora movie (Platform/Theora): only its headers are used here.
# FFmpeg's headers only: the engine loads its libraries when the first movie opens
# (Platform/FFmpeg/Library). What encodes test and sample movies links ZFFMPEG itself.
pkg_check_modules(ZFFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
find_package(glm CONFIG QUIET)
# date's tz with the system zoneinfo (Debian builds it with USE_OS_TZDB).
find_package(date CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)

add_library(zavren_deps INTERFACE)
# Library headers are system headers so their warnings stay out of ours.
get_target_property(_zdep_inc PkgConfig::ZDEP INTERFACE_INCLUDE_DIRECTORIES)
get_target_property(_zffmpeg_inc PkgConfig::ZFFMPEG INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(zavren_deps SYSTEM INTERFACE ${_zdep_inc} ${_zffmpeg_inc} /usr/include/stb)
target_link_libraries(zavren_deps INTERFACE PkgConfig::ZDEP date::date-tz nlohmann_json::nlohmann_json Threads::Threads ${CMAKE_DL_LIBS})

# Google Benchmark, for the benchmark programs built with the tests.
if(ZAVREN_TESTS)
  find_package(benchmark CONFIG REQUIRED)
endif()

# The sample game's font, and the tests': DejaVu Sans from the files of Debian's fonts-dejavu-core.
# The repository keeps no binary font.
if(NOT ZAVREN_DEJAVU_SANS OR NOT EXISTS "${ZAVREN_DEJAVU_SANS}")
  execute_process(COMMAND dpkg -L fonts-dejavu-core
    OUTPUT_VARIABLE _dejavu_files ERROR_QUIET RESULT_VARIABLE _dejavu_result)
  set(_dejavu_sans "")
  if(_dejavu_result EQUAL 0)
    string(REGEX MATCH "[^\n]*/DejaVuSans\.ttf" _dejavu_sans "${_dejavu_files}")
  endif()
  if(NOT _dejavu_sans OR NOT EXISTS "${_dejavu_sans}")
    message(FATAL_ERROR "DejaVuSans.ttf not found among the files of the Debian package fonts-dejavu-core; "
                        "install it with: bash setup.sh")
  endif()
  set(ZAVREN_DEJAVU_SANS "${_dejavu_sans}" CACHE FILEPATH "DejaVuSans.ttf from fonts-dejavu-core" FORCE)
endif()
