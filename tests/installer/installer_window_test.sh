#!/usr/bin/env bash
# The installer as a person uses it: started on the X server of DISPLAY (ctest runs this through
# scripts/with-xvfb.sh) with a fresh home folder and the given language: Install clicked through
# the window, then again with the question answered "yes"; the files checked after each, and
# screenshots of the window with its result alert and with the question kept.
# Usage: installer_window_test.sh <app-bundle> <language> <screenshot.png>
set -euo pipefail
bundle=$1 language=$2 shot=$3
app="$bundle/Contents/MacOS/vexilo-installer"
work=$(mktemp -d)
app_pid=
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/out" "$work/err" >&2 2>/dev/null || true; exit 1; }

# Waits up to 60 s (or the given tenths of a second) for a command to succeed: a loaded machine
# under the sanitizers is slow.
await() {
    local tenths=600
    [[ $1 == --tenths ]] && tenths=$2 && shift 2
    for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
    return 1
}

[[ -n ${DISPLAY:-} ]] || fail "no DISPLAY"
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" LANGUAGE="$language" VEXILO_SITE_ROOT= \
    "$app" >"$work/out" 2>"$work/err" &
app_pid=$!

windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
alerts() { windows | grep -vx "$window" || true; }

# Screenshot of the box around every window of the program (the window and its alert).
snapshot() {
    local x0 y0 x1 y1
    read -r x0 y0 x1 y1 < <(for w in $(windows); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        echo "$X $Y $((X + WIDTH)) $((Y + HEIGHT))"
    done | awk 'NR==1{a=$1;b=$2;c=$3;d=$4} {if($1<a)a=$1; if($2<b)b=$2; if($3>c)c=$3; if($4>d)d=$4} END{print a, b, c, d}')
    ffmpeg -loglevel error -y -f x11grab -video_size "$(((x1 - x0) / 2 * 2))x$(((y1 - y0) / 2 * 2))" \
        -i "$DISPLAY+$x0,$y0" -frames:v 1 "$1" || fail "no screenshot"
}

# The install button sits at (90, 186, 130x40) in the content, below the menu bar.
# A click that lands while the window is still leaving an alert's modal state can be lost: the
# button is clicked again (up to six times, ten seconds apart) until an alert shows.
clickInstall() {
    for _ in $(seq 6); do
        xdotool mousemove --window "$window" 155 228 click 1
        await --tenths 100 test -n "$(alerts)" && { sleep 0.5; return 0; }
    done
    fail "no alert after clicking Install ($1)"
}
awaitAlert() { await test -n "$(alerts)" || fail "no alert after $1"; sleep 0.5; }
# Answers the alert with its default button (the first).
answerAlert() {
    local alert
    alert=$(alerts | head -1)
    xdotool windowfocus "$alert" && xdotool key Return
    await eval '! alerts | grep -qx "$alert"' || fail "the alert stayed"
}

await grep -q "界面" "$work/out" || fail "the window did not load"
await test -n "$(windows)" || fail "no window shown"
window=$(windows | head -1)
sleep 0.5  # let the window paint

clickInstall "first install"
snapshot "$shot"

# Right after launch the Chinese template is the target; nothing else is made in the home folder.
folder="$work/home/Movies/Motion Templates.localized/Effects.localized/QKEffects/TarvelloAI识别"
installed() {
    for file in small.png large.png "TarvelloAI识别.moef"; do
        cmp -s "$bundle/Contents/Resources/$file" "$folder/$file" || fail "$file not installed"
    done
}
installed
[[ $(ls "$work/home") == Movies && $(ls "$folder/..") == "TarvelloAI识别" ]] || fail "unexpected files in the home folder"
grep -qx "创建路径完成" "$work/out" || fail "no console line for the new folder"
answerAlert

# Installing again asks first; answered with its first button the folder is made anew.
echo "the user's own file" >"$folder/notes.txt"
clickInstall "second install"
snapshot "${shot%.png}-question.png"
answerAlert
awaitAlert "the question was answered"
installed
[[ ! -e $folder/notes.txt ]] || fail "the reinstall kept the user's file"
grep -qx "删除完成" "$work/out" || fail "no console line for the removal"
echo "installed twice; screenshots in $shot and ${shot%.png}-question.png"
