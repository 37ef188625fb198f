# The flags of our own code, on INTERFACE targets that each of our targets
# links PRIVATE, so nothing reaches code we do not build ourselves and the
# flags of a configuration sit in one place:
#   brimwell_options  warnings, sanitizers, fuzzing instrumentation,
#                     hardening: every library, the program, the tests,
#                     the fuzz targets and the benchmarks
#   brimwell_product  that, plus the Qt string rules of the product: the
#                     libraries and the program
add_library(brimwell_options INTERFACE)
target_compile_options(brimwell_options INTERFACE -Wall -Wextra -Wpedantic)
if(BRIMWELL_WERROR)
  target_compile_options(brimwell_options INTERFACE -Werror)
endif()

if(BRIMWELL_SANITIZE AND BRIMWELL_TSAN)
  message(FATAL_ERROR "BRIMWELL_TSAN and BRIMWELL_SANITIZE cannot be combined")
endif()
if(BRIMWELL_SANITIZE)
  target_compile_options(brimwell_options INTERFACE -fsanitize=address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(brimwell_options INTERFACE -fsanitize=address,undefined)
endif()
if(BRIMWELL_TSAN)
  target_compile_options(brimwell_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -O1)
  target_link_options(brimwell_options INTERFACE -fsanitize=thread)
endif()
# The fuzz targets add libFuzzer's main at their own link (tests/fuzz).
if(BRIMWELL_FUZZ)
  target_compile_options(brimwell_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(brimwell_options INTERFACE -fsanitize=address,undefined)
endif()

# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all on Debian 12), for release builds. Sanitizer and fuzzing
# builds are for finding faults and keep their own instrumentation.
if(NOT BRIMWELL_SANITIZE AND NOT BRIMWELL_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  target_compile_options(brimwell_options INTERFACE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
    -fstack-protector-strong -fstack-clash-protection -fcf-protection -Wformat
    -Werror=format-security)
  target_link_options(brimwell_options INTERFACE -Wl,-z,relro -Wl,-z,now)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()

# The product builds every string from an explicit encoding.
add_library(brimwell_product INTERFACE)
target_link_libraries(brimwell_product INTERFACE brimwell_options)
target_compile_definitions(brimwell_product INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING)
