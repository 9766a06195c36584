# Missing libraries fail the configure step naming the Debian package to install.
find_package(PkgConfig)
if(NOT PkgConfig_FOUND)
  message(FATAL_ERROR "pkg-config not found: apt-get install pkg-config")
endif()

pkg_check_modules(FLUIDSYNTH IMPORTED_TARGET fluidsynth)
if(NOT FLUIDSYNTH_FOUND)
  message(FATAL_ERROR "FluidSynth not found: apt-get install libfluidsynth-dev")
endif()
# GLib only to catch what FluidSynth's DLS reader logs through it while a
# soundfont loads.
pkg_check_modules(GLIB IMPORTED_TARGET glib-2.0)
if(NOT GLIB_FOUND)
  message(FATAL_ERROR "GLib not found: apt-get install libglib2.0-dev")
endif()
pkg_check_modules(SNDFILE IMPORTED_TARGET sndfile>=1.1)
if(NOT SNDFILE_FOUND)
  message(FATAL_ERROR "libsndfile 1.1 or later not found: apt-get install libsndfile1-dev")
endif()
# Each audio export that is asked for must be one the installed libsndfile codes.
include(CheckCSourceRuns)
set(CMAKE_REQUIRED_INCLUDES ${SNDFILE_INCLUDE_DIRS})
set(CMAKE_REQUIRED_LIBRARIES ${SNDFILE_LINK_LIBRARIES})
set(CMAKE_REQUIRED_QUIET ON)
foreach(coder IN ITEMS "FLAC;FLAC;SF_FORMAT_FLAC | SF_FORMAT_PCM_16;44100"
                       "VORBIS;Ogg Vorbis;SF_FORMAT_OGG | SF_FORMAT_VORBIS;44100"
                       "MP3;MP3;SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;44100"
                       "OPUS;Opus;SF_FORMAT_OGG | SF_FORMAT_OPUS;48000")
  list(GET coder 0 option)
  list(GET coder 1 label)
  list(GET coder 2 format)
  list(GET coder 3 rate)
  if(NOT KOV_WITH_${option})
    continue()
  endif()
  check_c_source_runs("
#include <sndfile.h>
int main(void) {
  SF_INFO info = {0};
  info.samplerate = ${rate};
  info.channels = 2;
  info.format = ${format};
  return sf_format_check(&info) ? 0 : 1;
}" KOV_SNDFILE_CODES_${option})
  if(NOT KOV_SNDFILE_CODES_${option})
    message(FATAL_ERROR "libsndfile ${SNDFILE_VERSION} cannot code ${label}: apt-get install "
                        "libsndfile1-dev (Debian's codes every export), or configure with "
                        "-DKOV_WITH_${option}=OFF")
  endif()
endforeach()
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)
unset(CMAKE_REQUIRED_QUIET)
pkg_check_modules(EBUR128 IMPORTED_TARGET libebur128)
if(NOT EBUR128_FOUND)
  message(FATAL_ERROR "libebur128 not found: apt-get install libebur128-dev")
endif()
# The optional parts fail only when asked for, and say how to leave them out.
if(KOV_WITH_PULSEAUDIO)
  pkg_check_modules(PULSE IMPORTED_TARGET libpulse)
  if(NOT PULSE_FOUND)
    message(FATAL_ERROR "PulseAudio client library not found: apt-get install libpulse-dev "
                        "(or configure with -DKOV_WITH_PULSEAUDIO=OFF)")
  endif()
endif()
if(KOV_WITH_ALSA_SEQ)
  pkg_check_modules(ALSA IMPORTED_TARGET alsa)
  if(NOT ALSA_FOUND)
    message(FATAL_ERROR "ALSA not found: apt-get install libasound2-dev "
                        "(or configure with -DKOV_WITH_ALSA_SEQ=OFF)")
  endif()
endif()

find_package(Iconv REQUIRED)
find_package(Threads REQUIRED)

# MusicXML: pugixml parses the scores, libzip opens the compressed .mxl ones.
find_package(pugixml CONFIG QUIET)
if(NOT pugixml_FOUND)
  message(FATAL_ERROR "pugixml not found: apt-get install libpugixml-dev")
endif()
pkg_check_modules(LIBZIP IMPORTED_TARGET libzip)
if(NOT LIBZIP_FOUND)
  message(FATAL_ERROR "libzip not found: apt-get install libzip-dev")
endif()

if(KOV_BUILD_GUI)
  # Qt Test is needed only by the window tests.
  set(kov_qt_components Widgets)
  if(KOV_BUILD_TESTS)
    list(APPEND kov_qt_components Test)
  endif()
  find_package(Qt6 COMPONENTS ${kov_qt_components})
  if(NOT Qt6_FOUND)
    message(FATAL_ERROR "Qt 6 not found: apt-get install qt6-base-dev libgl-dev")
  endif()
  find_package(Qt6 COMPONENTS LinguistTools)
  if(NOT Qt6LinguistTools_FOUND)
    message(FATAL_ERROR
            "Qt Linguist tools not found: apt-get install qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools")
  endif()
endif()

if(KOV_BUILD_TESTS)
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "GoogleTest not found: apt-get install libgtest-dev libgmock-dev")
  endif()
endif()

if(KOV_BUILD_BENCH)
  find_package(benchmark)
  if(NOT benchmark_FOUND)
    message(FATAL_ERROR "Google Benchmark not found: apt-get install libbenchmark-dev")
  endif()
endif()
