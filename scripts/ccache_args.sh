# Sourced by the build scripts: sets ccache_args, the cmake arguments that put
# ccache in front of the compiler when it is installed (and take it away when
# it is not, for a build folder configured before).
if command -v ccache >/dev/null; then
  ccache_args=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Without these ccache does not cache what uses the tests' precompiled header.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
else
  ccache_args=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
fi
