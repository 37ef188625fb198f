# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all on Debian 12), for release builds. Sanitizer and fuzzing
# builds are for finding faults and keep their own instrumentation.
if(NOT BRIMWELL_SANITIZE AND NOT BRIMWELL_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
    -fstack-clash-protection -fcf-protection -Wformat -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()
