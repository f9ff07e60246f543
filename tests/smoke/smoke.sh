#!/usr/bin/env bash
# Runs the real program on a real X server (under xvfb-run): it must come up at its place
# with the Power Off panel, follow a menu shortcut, and end with status 0 on Ctrl+Q.
# Its window class is the app id, which the menu entry's StartupWMClass names.
# Also: with no display at all it says so in one line instead of failing inside Qt.
set -u
bin=$1
app_id=$2
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Polls a command until it succeeds, for at most $1 seconds.
wait_for() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

# Under AddressSanitizer, allocations are unwound through Qt's own frames too (Qt keeps no
# frame pointers), so that a leak inside Qt is told apart from one of ours.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0 "$bin" 2>"$work/stderr" &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Orvane Sound Modual' | head -1)
[ -n "$wid" ] || { fail "no window appeared"; cat "$work/stderr"; exit 1; }

eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$X,$Y" = "61,67" ] || fail "window at $X,$Y, expected 61,67"
[ "${WIDTH}x$HEIGHT" = "540x478" ] || fail "window is ${WIDTH}x$HEIGHT, expected 540x478"
class=$(xprop -id "$wid" WM_CLASS)
[ "$class" = "WM_CLASS(STRING) = \"orvane-sound-modual\", \"$app_id\"" ] ||
    fail "window class: $class, expected $app_id"
title_is() { [ "$(xdotool getwindowname "$wid")" = "$1" ]; }
wait_for 10 title_is "Orvane Sound Modual - [Power Off]" || fail "title: $(xdotool getwindowname "$wid")"

xdotool windowfocus --sync "$wid"
xdotool key --clearmodifiers ctrl+m
wait_for 10 title_is "Orvane Sound Modual - [Main Sounds]" || fail "Ctrl+M: title $(xdotool getwindowname "$wid")"

xdotool key --clearmodifiers ctrl+q
gone() { ! kill -0 "$pid" 2>/dev/null; }
if wait_for 10 gone; then
    wait "$pid"; rc=$?
    [ "$rc" -eq 0 ] || fail "Ctrl+Q ended with status $rc"
else
    fail "Ctrl+Q did not end the program"
fi
if grep -v -E '^mci: ' "$work/stderr" | grep -q .; then
    fail "unexpected output on stderr:"; cat "$work/stderr"
fi

# No display to open: no DISPLAY at all, or one that no X server serves.
for display in "" ":987" ":987.0"; do
    out=$(env -u WAYLAND_DISPLAY DISPLAY="$display" "$bin" 2>&1); rc=$?
    [ "$rc" -ne 0 ] || fail "DISPLAY='$display': the program reported success"
    [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "DISPLAY='$display': more than one line: $out"
    case "$out" in *"make "*) fail "DISPLAY='$display' names a make target: '$out'" ;; esac
    case "$out" in *"xvfb-run -a $bin") ;; *) fail "DISPLAY='$display': '$out'" ;; esac
done

if [ "$failures" -eq 0 ]; then echo "smoke: all checks passed"; fi
exit "$failures"
