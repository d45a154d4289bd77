# Sourced by the scripts that run the real guard: its Windows build and the
# guard started in the background. Needs: $root (the repository), $build.

# Configures the Windows build in $build/win: i686 MinGW-w64, warnings as
# errors, the same for every script.
configure_windows_build() {
  cmake -S "$root" -B "$build/win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DTOLVEK_WERROR=ON >/dev/null
}

# Builds tolvek.exe alone, into $build/win/tolvek.exe.
build_guard() {
  configure_windows_build
  cmake --build "$build/win" -j "$(nproc)" --target tolvek
}

# The guard's wine process, once started in the background.
guard_pid=""
stop_guard() {
  if [ -n "$guard_pid" ]; then
    kill "$guard_pid" 2>/dev/null || true
    wait "$guard_pid" 2>/dev/null || true
  fi
  guard_pid=""
}
