# Shared by the Windows scripts (sourced from the checkout's root): the MinGW-w64 build of the
# programs and wine64 with a private prefix of its own.
. scripts/lib-golden.sh

windows_build="${QUELL_WINDOWS_BUILD:-build-windows}"  # the Windows build folder
wine=/usr/lib/wine/wine64                               # Debian's wine64 keeps its loader here
wineserver=/usr/lib/wine/wineserver64
# Windows' own DLLs: the only ones the programs may import (checked with objdump).
windows_system_dlls="kernel32.dll msvcrt.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll
oleaut32.dll imm32.dll version.dll winmm.dll setupapi.dll rpcrt4.dll uuid.dll"

# Configures and builds the three programs (the libraries come from scripts/setup-windows.sh).
windows_build_programs() {
    prefix="$(./scripts/setup-windows.sh --print-prefix)"
    # pkg-config's answers are cached: a build made over another prefix starts again.
    cache="$windows_build/CMakeCache.txt"
    if [ -f "$cache" ] && ! grep -qxF "QUELL_MINGW_PREFIX:UNINITIALIZED=$prefix" "$cache"; then
        rm -rf "$windows_build/CMakeCache.txt" "$windows_build/CMakeFiles"
    fi
    cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=scripts/mingw-w64.cmake \
        -DQUELL_MINGW_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
        cmake --build "$windows_build" -j"$(nproc)"
}

windows_programs() {
    echo "$windows_build/run/quell-ostrin.exe $windows_build/quell-capture.exe $windows_build/tools/qhuff/qhuff.exe"
}

# Every program is linked statically: it imports Windows' own DLLs and nothing else.
windows_check_static() {
    for exe in $(windows_programs); do
        [ -f "$exe" ] || { echo "windows: $exe was not built" >&2; return 1; }
        dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')"
        for dll in $dlls; do
            case " $(echo $windows_system_dlls) " in
            *" $dll "*) ;;
            *) echo "windows: $exe imports $dll, which Windows does not have" >&2; return 1 ;;
            esac
        done
        echo "windows: $(basename "$exe") imports only $(echo $dlls)"
    done
}

# A private wine prefix in the build folder, made once: no sound driver (the machine's sound card,
# if any, stays out of the tests), and no offer to download Mono or Gecko.
wine_setup() {
    WINEPREFIX="$PWD/$windows_build/wine"
    WINEDEBUG=-all
    WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
    [ -x "$wine" ] || { echo "windows: $wine is missing (scripts/setup-windows.sh installs wine64)" >&2; return 1; }
    [ -f "$WINEPREFIX/quell-ready" ] && return 0
    rm -rf "$WINEPREFIX"
    DISPLAY='' "$wine" wineboot --init >/dev/null 2>&1 &&
        "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f >/dev/null 2>&1 &&
        "$wineserver" -w || { echo "windows: could not set up the wine prefix $WINEPREFIX" >&2; return 1; }
    touch "$WINEPREFIX/quell-ready"
}

# The whole show against tests/golden/show-hashes-windows.txt by the golden recipe under wine64:
# windows_golden check (the Windows stage) or windows_golden bless (scripts/bless-golden.sh windows).
windows_golden() {
    golden_check "$1" "$(golden_file windows)" "$windows_build/run/question.xm" "$wine" "$windows_build/quell-capture.exe"
}
