#!/bin/sh
# quell-capture: usage errors, the missing-song paths, module paths that are no files, deterministic hashes, the output files and the videos.
set -u
. "$(dirname "$0")/../support/full_disk.sh"
capture="$1"
song="$2"
sanitized="$3"    # yes: a sanitizer build, which needs its address space unlimited
write_songs="$4"  # writes the test songs into a folder and lists them
scene_names="$5"  # lists the timeline: entry index and scene name
run="${QUELL_RUN:-}"  # what starts the build's programs: an emulator (arm64 under qemu), or nothing
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...: the command must succeed
    what="$1"; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
expect_exit() {  # expect_exit CODE DESCRIPTION ARGS...
    code="$1"; what="$2"; shift 2
    $run "$capture" --quiet "$@" >"$work/out" 2>"$work/err"
    got=$?
    if [ "$got" -eq "$code" ]; then echo "ok: $what"; else
        echo "FAILED: $what (exit $got, wanted $code)"; cat "$work/err"; failures=$((failures + 1)); fi
}

expect_exit 0 "--help" --help
grep -q -- "--until POS:ROW" "$work/out" || { echo "FAILED: help text"; failures=$((failures + 1)); }
expect_exit 0 "--version" --version
version="$(cat "$work/out")"
check "--version names the release ($version)" sh -c "echo '$version' | grep -qx 'quell-capture [0-9][0-9.]*'"
# Bad command lines: exit 2 and the message, whatever the option's place.
while IFS='|' read -r message args; do
    # shellcheck disable=SC2086  # the arguments are split on purpose
    expect_exit 2 "$args" $args
    check "$args: says \"$message\"" grep -qF "quell-capture: $message" "$work/err"
done <<'EOF'
unknown option '--colour'|--colour red
unknown option '--bogus'|--bogus
unknown option '--bogus'|--frames 5 --bogus
--quiet takes no value|--quiet=1
--help takes no value|--help=yes
--frames wants a value|--frames
--scale wants a number from 1 to 6, not '7'|--scale=7
--scale wants a number from 1 to 6, not '0'|--scale 0
--video-quality wants default or archive, not 'best'|--video v.mkv --video-quality best
--video-quality wants --video FILE|--video-quality archive
--video-quality archive writes Matroska: name the video .mkv, not 'v.MP4'|--video v.MP4 --video-quality=archive
--video 'v.mkv' names Matroska, but the default video is an MP4|--video v.mkv
--until wants POS:ROW, not '12'|--until 12
--from wants POS:ROW, not '6'|--from 6
--from row wants a number from 0 to 255, not '256'|--from 6:256
--from position wants a number from 0 to 255, not '-1'|--from -1:0
--frames wants a number from 1 to 100000000, not 'many'|--frames many
unexpected argument 'song.xm'|song.xm
EOF

# No song: the show's own messages, then the opening scene for the frames asked for.
mkdir "$work/empty"
( cd "$work/empty" && $run "$capture" --quiet --frames 30 --hashes h.txt ) 2>"$work/err"
check "missing song with --frames exits 0" [ $? -eq 0 ]
check "missing song: 'Module not found.' box on stderr" grep -q "^Module not found.: MIDAS ERROR!$" "$work/err"
check "missing song: 'Playing problem' box on stderr" grep -q "^Playing problem: MIDAS ERROR!$" "$work/err"
check "missing song: 30 hash lines" [ "$(wc -l < "$work/empty/h.txt")" -eq 30 ]
check "missing song: the opening entry only" [ -z "$(awk '$3 != 0' "$work/empty/h.txt")" ]
( cd "$work/empty" && $run "$capture" --quiet ) 2>"$work/err"
check "missing song without a limit exits 2" [ $? -eq 2 ]
check "missing song without a limit says why" grep -q "would never end" "$work/err"
( cd "$work/empty" && $run "$capture" --quiet --from 6:0 --frames 30 ) 2>"$work/err"
check "missing song with --from exits 2" [ $? -eq 2 ]
check "missing song with --from says why" grep -q "^quell-capture: --from 6:0: the song did not play$" "$work/err"

# Module paths that are not regular files take the show's own missing-song path, at once. The
# memory limit keeps a tool that reads a device to its end from taking the machine with it.
limit_memory() { [ "$sanitized" = yes ] || ulimit -v 4000000; }
mkdir "$work/folder.xm" "$work/here" "$work/here/question.xm"
mkfifo "$work/fifo.xm"
for module in "$work/folder.xm" "$work/fifo.xm" /dev/zero default; do
    if [ "$module" = default ]; then  # a folder named question.xm where the tool starts
        ( cd "$work/here" && limit_memory && exec timeout 60 $run "$capture" --quiet --frames 5 ) 2>"$work/err"
    else
        ( limit_memory && exec timeout 60 $run "$capture" --quiet --module "$module" --frames 5 ) 2>"$work/err"
    fi
    got=$?
    check "--module $module: exit 0 (got $got)" [ "$got" -eq 0 ]
    check "--module $module: 'Module not found.' box on stderr" grep -q "^Module not found.: MIDAS ERROR!$" "$work/err"
done

# Without --module, the song is found as the demo finds it: beside the program, or in the data
# folder beside its bin folder, wherever the tool is started.
mkdir -p "$work/prefix/bin" "$work/prefix/share/quell-ostrin" "$work/beside"
cp "$capture" "$work/prefix/bin/"
cp "$capture" "$song" "$work/beside/"
cp "$song" "$work/prefix/share/quell-ostrin/"
for tool in "$work/prefix/bin/quell-capture" "$work/beside/quell-capture"; do
    ( cd "$work/empty" && $run "$tool" --quiet --frames 3 ) 2>"$work/err"
    got=$?
    check "${tool#"$work/"} finds its song: exit 0 (got $got)" [ "$got" -eq 0 ]
    check "${tool#"$work/"} finds its song: no missing-song box" sh -c "! grep -q 'Module not found' '$work/err'"
done

# --video when ffmpeg fails or the run is stopped: exit 1, a message, no temporary file left.
mkdir "$work/bin"
printf '#!/bin/sh\nhead -c 100000 >/dev/null\nexit 3\n' >"$work/bin/ffmpeg"  # takes one frame's worth, then quits
chmod +x "$work/bin/ffmpeg"
video_case() {  # video_case NAME: a fresh folder $work/NAME for the video
    rm -rf "$work/$1"; mkdir "$work/$1"
}
leftovers() { ls -A "$work/$1" | grep -v "^${2:-}\$"; }  # files in the folder besides the one named
video_case early
PATH="$work/bin:$PATH" $run "$capture" --quiet --module "$song" --frames 60 --video "$work/early/v.mp4" 2>"$work/err"
got=$?
check "ffmpeg quitting early: exit 1 (got $got)" [ "$got" -eq 1 ]
check "ffmpeg quitting early: says how ffmpeg ended" \
    grep -q "^quell-capture: ffmpeg stopped taking frames: exit status 3" "$work/err"
check "ffmpeg quitting early: nothing left behind" [ -z "$(leftovers early)" ]
# The second ffmpeg, which adds the chapters, fails: exit 1, the video named, neither pass's file left.
mkdir "$work/bin2"
printf '#!/bin/sh\ncase "$*" in *ffmetadata*) exit 4 ;; esac\nexec "%s" "$@"\n' "$(command -v ffmpeg)" >"$work/bin2/ffmpeg"
chmod +x "$work/bin2/ffmpeg"
video_case second
PATH="$work/bin2:$PATH" $run "$capture" --quiet --module "$song" --frames 30 --video "$work/second/v.mp4" 2>"$work/err"
got=$?
check "second pass failing: exit 1 (got $got)" [ "$got" -eq 1 ]
check "second pass failing: says so" grep -q \
    "^quell-capture: --video '$work/second/v.mp4': adding the chapters and metadata failed: exit status 4" "$work/err"
check "second pass failing: nothing left behind" [ -z "$(leftovers second)" ]
video_case folder
mkdir "$work/folder/v.mp4"
$run "$capture" --quiet --module "$song" --frames 10 --video "$work/folder/v.mp4" 2>"$work/err"
got=$?
check "video path is a folder: exit 2 before the run (got $got)" [ "$got" -eq 2 ]
check "video path is a folder: the folder stays, nothing else" \
    [ -d "$work/folder/v.mp4" -a -z "$(leftovers folder v.mp4)" ]
for signal in TERM INT; do
    video_case "stop$signal"
    $run "$capture" --quiet --module "$song" --video "$work/stop$signal/v.mp4" 2>"$work/err" &
    pid=$!
    tries=0  # until the encoder has its file, at most 20 s
    while [ -z "$(ls -A "$work/stop$signal")" ] && [ $tries -lt 200 ]; do sleep 0.1; tries=$((tries + 1)); done
    kill -"$signal" $pid
    wait $pid
    got=$?
    check "SIG$signal during --video: exit 1 (got $got)" [ "$got" -eq 1 ]
    check "SIG$signal during --video: says so" grep -q "^quell-capture: stopped by SIG$signal" "$work/err"
    check "SIG$signal during --video: nothing left behind" [ -z "$(leftovers "stop$signal")" ]
done
video_case long
long="$(printf '%0251d' 0 | tr 0 v).mp4"  # 255 bytes, the longest file name
$run "$capture" --quiet --module "$song" --frames 10 --video "$work/long/$long" 2>"$work/err"
got=$?
check "video name at the file-name limit: exit 0 (got $got)" [ "$got" -eq 0 ]
check "video name at the file-name limit: the video and nothing else" \
    [ -s "$work/long/$long" -a -z "$(leftovers long "$long")" ]

# What every video says of itself: the show's title, group and year, and this program's version
# (Matroska spells the keys in capitals).
check_tags() {  # check_tags VIDEO
    tags="$(ffprobe -v error -show_entries format_tags -of flat "$1" | tr 'A-Z' 'a-z')"
    for tag in 'title="quell ostrin"' 'artist="zarni"' 'date="2026"' "comment=\"captured by $version "; do
        check "${1#"$work/"}: tag $tag" sh -c "echo '$tags' | grep -qF 'format.tags.$tag'"
    done
}
# The video's chapters against the hash file of the same run: one per timeline entry that the run
# shows, named by its scene, from the frame of the entry's first line (the show's return to its
# opening entry on its last frame starts none), counted from the run's first frame. Chapter starts
# are read to the nearest frame.
$run "$scene_names" >"$work/scenes.txt"
check_chapters() {  # check_chapters VIDEO HASHES COUNT
    ffprobe -v error -show_chapters -show_entries chapter=start_time:chapter_tags=title -of csv=p=0 "$1" |
        awk -F, '{ printf "%d %s\n", $1 * 60 + 0.5, $2 }' >"$work/chapters.txt"
    awk 'NR == FNR { name[$1] = $2; next } FNR == 1 { first = $1 } !($3 in seen) { seen[$3] = 1; print $1 - first, name[$3] }' \
        "$work/scenes.txt" "$2" >"$work/entries.txt"
    check "${1#"$work/"}: $3 chapters ($(wc -l <"$work/chapters.txt"))" [ "$(wc -l <"$work/chapters.txt")" -eq "$3" ]
    check "${1#"$work/"}: the chapters start where the entries do, named by their scenes" \
        cmp -s "$work/chapters.txt" "$work/entries.txt"
}

# The video is what the show showed and played: 90 frames of H.264 at 60 fps at the video's own
# scale of 2 and the song in AAC, its last frame near the PNG of the same frame (planes in the
# wrong order fall far below 35 dB).
video_case shown
$run "$capture" --quiet --module "$song" --frames 90 --video "$work/shown/v.mp4" --png "$work/shown-png" 2>"$work/err"
got=$?
check "video of 90 frames: exit 0 (got $got)" [ "$got" -eq 0 ]
check "video of 90 frames: the video and nothing else" [ -s "$work/shown/v.mp4" -a -z "$(leftovers shown v.mp4)" ]
streams="$(ffprobe -v error -count_packets -show_entries stream=codec_name,r_frame_rate,nb_read_packets -of csv=p=0 \
    "$work/shown/v.mp4" | tr '\n' ' ')"
check "video of 90 frames: H.264 at 60 fps, 90 frames, and AAC ($streams)" \
    sh -c "echo '$streams' | grep -q '^h264,60/1,90 aac,0/0,[1-9]'"
size="$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 "$work/shown/v.mp4")"
check "video of 90 frames: 1280 x 960 without --scale ($size)" [ "$size" = "1280,960" ]
check_tags "$work/shown/v.mp4"
psnr="$(ffmpeg -v info -i "$work/shown/v.mp4" -i "$work/shown-png/frame000089.png" -lavfi \
    '[0:v]select=eq(n\,89),format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr' -f null - 2>&1 |
    sed -n 's/.*PSNR.* average:\([0-9.]*\).*/\1/p')"
check "video of 90 frames: its frame 89 is the one shown (PSNR ${psnr:-none} dB)" \
    awk -v p="${psnr:-0}" 'BEGIN { exit !(p > 35) }'

# The archive is lossless: every frame decodes to the bytes of the run's PNG of it (the MD5 of each
# frame in RGB24, in order), with the song in FLAC, over the first four entries' chapters.
video_case archive
$run "$capture" --quiet --module "$song" --frames 760 --video-quality archive --video "$work/archive/a.mkv" \
    --png "$work/archive-png" --hashes "$work/archive.txt" 2>"$work/err"
got=$?
check "archive of 760 frames: exit 0 (got $got)" [ "$got" -eq 0 ]
check "archive of 760 frames: the video and nothing else" [ -s "$work/archive/a.mkv" -a -z "$(leftovers archive a.mkv)" ]
streams="$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 "$work/archive/a.mkv" | tr '\n' ' ')"
check "archive of 760 frames: H.264 at 1280 x 960 and FLAC ($streams)" [ "$streams" = "h264,1280,960 flac " ]
frame_md5s() {  # frame_md5s INPUT...: one line per frame of the first video stream
    ffmpeg -v error "$@" -map 0:v:0 -pix_fmt rgb24 -f framemd5 - | awk -F, '!/^#/ { print $NF }'
}
frame_md5s -i "$work/archive/a.mkv" >"$work/archive-video.md5"
frame_md5s -i "$work/archive-png/frame%06d.png" >"$work/archive-png.md5"
check "archive of 760 frames: 760 frames, each the bytes of its PNG" \
    sh -c "[ \$(wc -l <'$work/archive-video.md5') -eq 760 ] && cmp -s '$work/archive-video.md5' '$work/archive-png.md5'"
check_tags "$work/archive/a.mkv"
check_chapters "$work/archive/a.mkv" "$work/archive.txt" 4
# A part of the show (--from with --until) is the same frames as the whole run's, and its chapters
# start within it: the entry in force at its start, then each that begins in it.
video_case part
$run "$capture" --quiet --module "$song" --from 1:0 --until 1:40 --video-quality archive --video "$work/part/p.mkv" \
    --hashes "$work/archive-part.txt" 2>"$work/err"
got=$?
check "archive of a part: exit 0 (got $got)" [ "$got" -eq 0 ]
first="$(head -1 "$work/archive-part.txt" | cut -d' ' -f1)"
frames="$(wc -l <"$work/archive-part.txt")"
frame_md5s -i "$work/part/p.mkv" >"$work/part-video.md5"
check "archive of a part: its $frames frames are the whole run's from frame $first" sh -c \
    "[ $frames -gt 1 ] && [ $((first + frames)) -le 760 ] && tail -n +$((first + 1)) '$work/archive-png.md5' | head -n $frames | cmp -s - '$work/part-video.md5'"
check_chapters "$work/part/p.mkv" "$work/archive-part.txt" 4
# A whole show's MP4 carries all 32 entries.
video_case whole
$run "$capture" --quiet --module "$song" --scale 1 --video "$work/whole/w.mp4" --hashes "$work/whole-show.txt" 2>"$work/err"
got=$?
check "whole show's video: exit 0 (got $got)" [ "$got" -eq 0 ]
check_chapters "$work/whole/w.mp4" "$work/whole-show.txt" 32

# Songs that never meet the show's end rule stop after one pass; the one that comes back ends as
# the show says, on its opening entry; one whose length libopenmpt gives as 0 s stops at the cap
# (at 10 fps, to keep it short).
mkdir "$work/songs"
$run "$write_songs" "$work/songs" >"$work/songs.txt" || { echo "FAILED: writing the test songs"; exit 1; }
while read -r file kind seconds; do
    fps=60
    [ "$kind" = unknown ] && fps=10
    timeout 90 $run "$capture" --quiet --fps $fps --module "$work/songs/$file" --hashes "$work/h.txt" 2>"$work/err"
    got=$?
    check "$file: exit 0 (got $got)" [ "$got" -eq 0 ]
    frames=$(wc -l < "$work/h.txt")
    # The last frame is the first whose song time reaches the end of the pass (the slack is 20 ms).
    check "$file: $frames frames for a pass of $seconds s" \
        awk -v n="$frames" -v s="$seconds" -v f=$fps 'BEGIN { exit !(n >= s * f && n <= s * f + 4) }'
    case "$kind" in
    returns)
        check "$file: the show's end rule ended it" [ "$(tail -1 "$work/h.txt" | cut -d' ' -f3)" = 0 ]
        check "$file: no word of a lone pass" sh -c "! grep -q 'one pass' '$work/err'" ;;
    unknown)
        check "$file: says where it stopped" grep -q \
            "^quell-capture: libopenmpt gives the song a length of 0 s; stopping after 300 s$" "$work/err" ;;
    *)
        check "$file: says it stopped after one pass" grep -q \
            "^quell-capture: the song ended without returning to its start; stopping after one pass$" "$work/err" ;;
    esac
done <"$work/songs.txt"
timeout 90 $run "$capture" --quiet --module "$work/songs/single.xm" --until 99:99 --hashes "$work/h.txt" 2>"$work/err"
check "--until past the song's end: says so" grep -q "^quell-capture: the show ended before the song reached --until 99:99$" "$work/err"

# Outputs: each takes its place only when the run succeeded, and only over a regular file (or
# nothing). Every case starts from good old files; a refused one exits 2 before the run, a failed
# or stopped one exits 1 with the reason, and either way the old files are as they were and no
# temporary file stays.
files="$work/files"
mkdir "$files" "$files/x" "$files/small"
cp "$song" "$files/song.xm"
reset_files() {
    for f in a.wav b.wav a.txt; do printf 'old %s' "$f" >"$files/$f"; done
}
files_intact() {
    for f in a.wav b.wav a.txt; do [ "$(cat "$files/$f")" = "old $f" ] || return 1; done
    [ -z "$(ls -A "$files" | grep '\.quell-capture-')" ] && cmp -s "$song" "$files/song.xm"
}
reset_files
ln "$files/song.xm" "$files/hard.xm"
ln -s a.wav "$files/link.wav"
mkfifo "$files/fifo.txt"
mkdir "$files/folder.wav"
# A device of our own where we may make one, so that a tool that renames over devices harms none of
# the system's; elsewhere /dev/null, which such a tool could not replace.
dev=/dev/null
mknod "$files/null" c 1 3 2>/dev/null && dev=null
: >"$files/.a.wav.quell-capture-$(sh -c 'echo $$').tmp"  # left by a run that was killed
while IFS='|' read -r code message args; do
    reset_files
    args="$(echo "$args" | sed "s|DEV|$dev|")"
    message="$(echo "$message" | sed "s|DEV|$dev|")"
    # shellcheck disable=SC2086  # the arguments are split on purpose
    (cd "$files" && exec timeout 60 $run "$capture" --quiet $args) >"$work/out" 2>"$work/err"
    got=$?
    check "$args: exit $code (got $got)" [ "$got" -eq "$code" ]
    check "$args: says \"$message\"" grep -qF "quell-capture: $message" "$work/err"
    check "$args: the old files stay, no temporary file" files_intact
done <<'EOF'
2|--hashes 'a.wav' is the same file as --wav 'a.wav'|--module song.xm --wav a.wav --hashes a.wav
2|--wav './song.xm' is the same file as --module 'song.xm'|--module song.xm --wav ./song.xm
2|--wav 'hard.xm' is the same file as --module 'song.xm'|--module song.xm --wav hard.xm
2|--hashes 'x/../a.txt' is the same file as --wav 'a.txt'|--module song.xm --wav a.txt --hashes x/../a.txt
2|--wav: 'link.wav' is a symbolic link|--module song.xm --wav link.wav
2|--hashes: 'fifo.txt' is a FIFO, not a regular file|--module song.xm --hashes fifo.txt
2|--video: 'DEV' is a device, not a regular file|--module song.xm --video DEV
2|--wav: 'folder.wav' is a folder|--module song.xm --wav folder.wav
2|--sheet: cannot write 'no/s.png': the folder 'no/' does not exist|--module song.xm --sheet no/s.png
2|--wav wants a value, not ''|--module song.xm --wav=
2|the song did not play, so the show would never end|--module mistyped.xm --wav a.wav --hashes a.txt
EOF
for out in "--wav small/a.wav" "--png small"; do
    rm -f "$work/left"
    # shellcheck disable=SC2086
    (cd "$files" && full_disk small "$work/left" $run "$capture" --quiet --module song.xm --frames 60 $out) 2>"$work/err"
    got=$?
    check "full disk, $out: exit 1 (got $got)" [ "$got" -eq 1 ]
    check "full disk, $out: names the file and the reason" \
        grep -qE "^quell-capture: cannot write 'small/[a-z0-9./]+': (No space left on device|File too large)$" "$work/err"
    # What it had finished stays (the frames before the one that failed); nothing in part.
    failed="$(sed -n "s|^quell-capture: cannot write 'small/\([^']*\)'.*|\1|p" "$work/err")"
    check "full disk, $out: nothing left in part" \
        sh -c "[ -e '$work/left' ] && ! grep -q -e '^$failed\$' -e '\.quell-capture-' '$work/left'"
done
# Stopped runs at several moments keep the old files and what they had finished: whole frames only.
whole_pngs() {
    for f in "$1"/*.png; do
        [ -e "$f" ] || continue
        tail -c 8 "$f" | od -An -c | grep -q 'I   E   N   D' || return 1
    done
}
# A moment is the frames to wait for before the signal, 0: only until the outputs are open.
for moment in 0 5 40; do
    for signal in INT TERM; do
        reset_files
        rm -rf "$files/png"
        $run "$capture" --quiet --module "$files/song.xm" --wav "$files/a.wav" --hashes "$files/a.txt" \
            --png "$files/png" 2>"$work/err" &
        pid=$!
        tries=0
        while ! ls -A "$files" | grep -q '\.quell-capture-' ||
            [ "$(ls "$files/png" 2>/dev/null | wc -l)" -lt $moment ] && [ $tries -lt 200 ]; do
            sleep 0.05; tries=$((tries + 1))
        done
        kill -"$signal" $pid
        wait $pid
        got=$?
        check "SIG$signal after $moment frames: exit 1 (got $got)" [ "$got" -eq 1 ]
        check "SIG$signal after $moment frames: the old files stay" files_intact
        check "SIG$signal after $moment frames: whole frames only" whole_pngs "$files/png"
    done
done
# Killed outright, a run leaves its temporary files; the next run onto that folder removes them.
$run "$capture" --quiet --module "$files/song.xm" --wav "$files/x/k.wav" --hashes "$files/x/k.txt" 2>/dev/null &
pid=$!
sleep 0.5
kill -KILL $pid
wait $pid
check "SIGKILL: its temporary files stay" [ "$(ls -A "$files/x" | grep -c "quell-capture-$pid")" -eq 2 ]
$run "$capture" --quiet --module "$files/song.xm" --frames 5 --hashes "$files/x/k.txt" 2>/dev/null
check "SIGKILL: the next run removes them" [ "$(ls -A "$files/x")" = "k.txt" ]
# Two runs at once onto the same outputs: one of them wins, whole.
$run "$capture" --quiet --module "$files/song.xm" --frames 30 --wav "$files/x/c.wav" --hashes "$files/x/c.txt" 2>/dev/null &
$run "$capture" --quiet --module "$files/song.xm" --frames 90 --wav "$files/x/c.wav" --hashes "$files/x/c.txt" 2>/dev/null
wait
lines=$(wc -l < "$files/x/c.txt")
wav=$(wc -c < "$files/x/c.wav")
check "two runs at once: the hashes of one run ($lines lines)" [ "$lines" -eq 30 -o "$lines" -eq 90 ]
check "two runs at once: the WAV of the same run ($wav bytes)" [ "$wav" -gt $((lines * 3100)) -a "$wav" -lt $((lines * 3300 + 4000)) ]
# A --png folder with the frames of an earlier run: refused, or replaced whole with --force.
$run "$capture" --quiet --module "$files/song.xm" --frames 10 --png "$files/png" 2>"$work/err"
check "--png folder of an earlier run: refused" grep -q "holds the frames of an earlier run" "$work/err"
$run "$capture" --quiet --module "$files/song.xm" --frames 3 --png "$files/png" --force 2>"$work/err"
check "--png --force: this run's frames only" [ "$(ls "$files/png" | tr '\n' ' ')" = "frame000000.png frame000001.png frame000002.png " ]

# The real song: two runs give the same hashes; the files are there and well-formed.
$run "$capture" --quiet --module "$song" --frames 90 --hashes "$work/a.txt" --wav "$work/a.wav" \
    --png "$work/png" --sheet "$work/sheet.png" 2>"$work/err"
check "short capture exits 0" [ $? -eq 0 ]
$run "$capture" --quiet --module "$song" --frames 90 --hashes "$work/b.txt" 2>/dev/null
check "hashes are the same on every run" cmp -s "$work/a.txt" "$work/b.txt"
check "90 hash lines" [ "$(wc -l < "$work/a.txt")" -eq 90 ]
check "90 PNG frames" [ "$(ls "$work/png" | wc -l)" -eq 90 ]
check "frames are PNG" sh -c "head -c 8 '$work/png/frame000000.png' | od -An -tx1 | grep -q '89 50 4e 47'"
check "sheet is a PNG" sh -c "head -c 8 '$work/sheet.png' | od -An -tx1 | grep -q '89 50 4e 47'"
# 90 frames at 60 fps: 1.5 s of 48 kHz stereo 16-bit audio, give or take one tick of rendering.
bytes=$(wc -c < "$work/a.wav")
check "WAV holds about 1.5 s of audio ($bytes bytes)" [ "$bytes" -gt 270000 -a "$bytes" -lt 300000 ]
check "WAV header" sh -c "head -c 4 '$work/a.wav' | grep -q RIFF"
$run "$capture" --quiet --module "$song" --frames 600 --wav "$work/c.wav" 2>/dev/null
$run "$capture" --quiet --module "$song" --frames 600 --wav "$work/d.wav" 2>/dev/null
check "600 frames of WAV are the same bytes on every run" cmp -s "$work/c.wav" "$work/d.wav"
$run "$capture" --quiet --module "$song" --fps 30 --frames 15 --scale 2 --png "$work/png2" 2>/dev/null
check "scaled PNG is 1280 x 960" sh -c "od -An -tx1 -j16 -N8 '$work/png2/frame000000.png' | grep -q '00 00 05 00 00 00 03 c0'"
$run "$capture" --quiet --module "$song" --until 0:16 --hashes "$work/u.txt" 2>/dev/null
check "--until stops at the row asked for" [ "$(tail -1 "$work/u.txt" | cut -d' ' -f2)" = "0010" ]

# A start part-way: the frames made ahead are not written, and every frame written is the whole
# run's line for line, numbers included, at the run's own frame rate; --frames counts from there.
while read -r fps from until; do
    $run "$capture" --quiet --module "$song" --fps "$fps" --until "$until" --hashes "$work/whole.txt" 2>/dev/null
    $run "$capture" --quiet --module "$song" --fps "$fps" --from "$from" --until "$until" \
        --hashes "$work/part.txt" 2>"$work/err"
    check "--fps $fps --from $from: exit 0" [ $? -eq 0 ]
    key="$(printf '%04x' $((${from%:*} << 8 | ${from#*:})))"
    first="$(head -1 "$work/part.txt" | cut -d' ' -f1)"
    check "--fps $fps --from $from: the first frame written (${first:-none}) is the whole run's first at $key" \
        [ "$(awk -v k="$key" '$2 >= k { print $1; exit }' "$work/whole.txt")" = "$first" ]
    check "--fps $fps --from $from: the lines from there are the whole run's" \
        sh -c "tail -n +$((first + 1)) '$work/whole.txt' | cmp -s - '$work/part.txt'"
done <<'EOF'
60 6:0 7:0
30 1:32 2:16
EOF
$run "$capture" --quiet --module "$song" --from 4:0 --frames 25 --hashes "$work/f.txt" 2>/dev/null
check "--from 4:0 --frames 25: 25 lines" [ "$(wc -l < "$work/f.txt")" -eq 25 ]
check "--from 4:0 --frames 25: from entry 7 on" [ "$(head -1 "$work/f.txt" | cut -d' ' -f3)" = 7 ]
$run "$capture" --quiet --module "$song" --from 200:0 --hashes "$work/p.txt" 2>"$work/err"
check "--from past the song: exit 2" [ $? -eq 2 ]
check "--from past the song: says so" \
    grep -q "^quell-capture: --from 200:0: the song does not reach that position$" "$work/err"
check "--from past the song: no frame written" [ ! -s "$work/p.txt" ]

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }

