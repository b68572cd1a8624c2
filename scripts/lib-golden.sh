# The whole show's golden frame hashes, one recipe for every target (sourced, POSIX sh).
#
# The recipe: quell-capture --quiet over the whole show at 60 fps, every 30th frame's hash line,
# with the C library's maths variants pinned. A check records the lines into a scratch file and
# compares them with the target's golden file; a bless runs the very same record and replaces the
# golden file with it only when the run succeeded. So a CI check and its bless script differ in
# one word:
#     golden_check check tests/golden/show-hashes-windows.txt SONG "$wine" quell-capture.exe
#     golden_check bless tests/golden/show-hashes-windows.txt SONG "$wine" quell-capture.exe
# Everything after SONG is the command that starts the capture tool: the program alone, or a
# launcher and the program (wine64, qemu-aarch64 -L SYSROOT, ...).
#
# A new target (say arm64, under emulation):
#   1. its golden file is tests/golden/show-hashes-TARGET.txt, kept apart from the Linux file;
#   2. its stage calls `golden_check check "$(golden_file arm64)" SONG LAUNCHER... CAPTURE`, and may
#      print `golden_same_lines arm64` (how many of its lines equal the Linux file's);
#   3. scripts/bless-golden.sh gets a branch for the target that builds what its stage builds and
#      calls the same line with `bless` (the failure message already names `bless-golden.sh TARGET`).
# A target whose capture is no command line (the browser's page) records its lines itself and
# hands the file to `golden_compare MODE GOLDEN RECORDED`, the second half of golden_check.

golden_fps=60   # frames per second of the captured show
golden_every=30 # one hash line for every this many frames

# Every function keeps its working values in variables named _golden_*: the callers' own names
# (mode, out, song...) stay untouched. Paths of golden files are relative to the checkout's root.

# The golden file of a target: linux is the x86-64 Linux file, any other its own.
golden_file() {
    case "$1" in
    linux) echo tests/golden/show-hashes.txt ;;
    *) echo "tests/golden/show-hashes-$1.txt" ;;
    esac
}

# The target a golden file belongs to (the reverse of golden_file), for messages.
golden_target() {
    _golden_name="$(basename "$1" .txt)"
    _golden_name="${_golden_name#show-hashes}"
    _golden_name="${_golden_name#-}"
    echo "${_golden_name:-linux}"
}

# Pins the C library's maths variants: x86-64 glibc picks FMA/AVX2 code for sin, cos and atan2 at
# run time, and only the pinned variants give every machine the same bits and so the same frames.
# Other C libraries and architectures ignore the setting.
golden_pin() {
    GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX,-AVX512F
    export GLIBC_TUNABLES
}

# golden_record OUT SONG COMMAND...: the recipe's hash lines into OUT; the capture tool's own
# messages go to standard error.
golden_record() {
    _golden_out="$1"; _golden_song="$2"; shift 2
    (golden_pin && exec "$@" --quiet --module "$_golden_song" --fps "$golden_fps" --hash-every "$golden_every" \
        --hashes "$_golden_out") || { echo "golden: the capture ($*) exited $?" >&2; return 1; }
    [ -s "$_golden_out" ] || { echo "golden: the capture ($*) wrote no hash lines" >&2; return 1; }
}

# golden_compare check|bless GOLDEN RECORDED: check says whether RECORDED equals GOLDEN and, if not,
# shows the first difference; bless puts RECORDED in GOLDEN's place.
golden_compare() {
    _golden_mode="$1"; _golden_file="$2"; _golden_now="$3"
    [ -s "$_golden_now" ] || { echo "golden: $_golden_now holds no hash lines" >&2; return 1; }
    case "$_golden_mode" in
    bless)
        if cmp -s "$_golden_now" "$_golden_file"; then
            echo "golden: $_golden_file unchanged ($(wc -l <"$_golden_file") lines)"
            return 0
        fi
        _golden_new="$(wc -l <"$_golden_now")"
        [ -f "$_golden_file" ] && _golden_new="$(diff "$_golden_file" "$_golden_now" | grep -c '^>')"
        cp "$_golden_now" "$_golden_file.new" && mv "$_golden_file.new" "$_golden_file" ||
            { echo "golden: could not write $_golden_file" >&2; return 1; }
        echo "blessed: $_golden_file ($(wc -l <"$_golden_file") lines, $_golden_new of them new; commit its diff with the change)"
        ;;
    check)
        [ -f "$_golden_file" ] || { echo "golden: FAILED: $_golden_file is missing" >&2; return 1; }
        if cmp -s "$_golden_now" "$_golden_file"; then
            echo "ok: $(wc -l <"$_golden_file") hash lines match $_golden_file"
            return 0
        fi
        echo "golden: FAILED: the show's frames differ from $_golden_file" >&2
        echo "first difference (frame songKey entry paletteState hash), golden then now:" >&2
        diff "$_golden_file" "$_golden_now" | grep '^[<>]' | head -n 2 >&2
        echo "(after an intended change: scripts/bless-golden.sh $(golden_target "$_golden_file")," \
            "and commit the golden file's diff)" >&2
        return 1
        ;;
    *)
        echo "golden: unknown mode '$_golden_mode' (check or bless)" >&2
        return 1
        ;;
    esac
}

# golden_check check|bless GOLDEN SONG COMMAND...: records the recipe's lines and compares or blesses.
golden_check() {
    _golden_check_mode="$1"; _golden_check_file="$2"; _golden_check_song="$3"; shift 3
    case "$_golden_check_mode" in
    check | bless) ;;
    *) echo "golden: unknown mode '$_golden_check_mode' (check or bless)" >&2; return 1 ;;
    esac
    _golden_scratch="$(mktemp -d "${TMPDIR:-/tmp}/quell-golden.XXXXXX")" || return 1
    golden_record "$_golden_scratch/hashes.txt" "$_golden_check_song" "$@" &&
        golden_compare "$_golden_check_mode" "$_golden_check_file" "$_golden_scratch/hashes.txt"
    _golden_result=$?
    rm -rf "$_golden_scratch"
    return "$_golden_result"
}

# golden_same_lines TARGET: how many of the target's golden lines equal the Linux file's, and the
# first frame that differs.
golden_same_lines() {
    awk 'NR == FNR { linux[FNR] = $0; next }
         { n++; if ($0 == linux[FNR]) same++; else if (first == "") first = $1 }
         END { printf "%s golden: %d of %d lines equal the Linux file'"'"'s; first differing frame: %s\n",
                      target, same, n, first == "" ? "none" : first }' \
        target="$1" "$(golden_file linux)" "$(golden_file "$1")"
}
