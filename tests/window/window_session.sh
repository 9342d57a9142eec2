# SPDX-License-Identifier: Apache-2.0
# Sourced by the window tests: starts a private X server (Xvfb) and
# `morvane view` on it, and drives the window with real input events
# (xdotool). Everything started here is stopped by process id when the
# test ends, however it ends.
#
# Needs MORVANE (the program) and WORK (a scratch folder) set by the caller.

set -euo pipefail

xvfb_pid=""
view_pid=""
view_out=""

stop_all() {
  if [ -n "$view_pid" ] && kill -0 "$view_pid" 2>/dev/null; then
    kill "$view_pid" 2>/dev/null || true
    wait "$view_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap stop_all EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$view_out" ] && [ -f "$view_out" ]; then
    echo "--- the program's output:" >&2
    tail -n 40 "$view_out" >&2
    tail -n 20 "$view_out.err" >&2 || true
  fi
  exit 1
}

# Starts Xvfb on a free display (it writes the number it chose to fd 3).
start_xvfb() {
  local number_file="$WORK/display"
  : >"$number_file"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$number_file" >"$WORK/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    sleep 0.05
  done
  [ -s "$number_file" ] || fail "Xvfb gave no display number"
  export DISPLAY=":$(tr -d '\n' <"$number_file")"
}

# Waits (at most 20 s) until the program's output has a line matching $1.
wait_for() {
  for _ in $(seq 400); do
    grep -qE "$1" "$view_out" && { pause; return 0; }  # a new widget settles in a frame
    kill -0 "$view_pid" 2>/dev/null || fail "the program ended while waiting for '$1'"
    sleep 0.05
  done
  fail "no line '$1' within 20 s"
}

# Waits (at most 20 s) until the output has $2 lines matching $1.
wait_count() {
  for _ in $(seq 400); do
    [ "$(count_lines "$1")" -ge "$2" ] && { pause; return 0; }
    kill -0 "$view_pid" 2>/dev/null || fail "the program ended while waiting for '$1'"
    sleep 0.05
  done
  fail "not $2 lines '$1' within 20 s"
}

# Counts the lines of the program's output matching $1.
count_lines() { grep -cE "$1" "$view_out" || true; }

# Starts `morvane view "$@"` and waits for its first frame.
start_view() {
  view_out="$WORK/view.out"
  "$MORVANE" view "$@" >"$view_out" 2>"$view_out.err" &
  view_pid=$!
  wait_for '^ready window='
  window=$(sed -n 's/^ready window=//p' "$view_out" | head -n 1)
}

# Stops the program started last and waits for it.
stop_view() {
  kill "$view_pid" 2>/dev/null || true
  wait "$view_pid" 2>/dev/null || true
  view_pid=""
}

# The last rectangle the program printed for widget $1: "X Y W H".
widget_rect() {
  local line
  line=$(grep -E "^widget $1 -?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+$" "$view_out" | tail -n 1)
  [ -n "$line" ] || fail "the program printed no widget '$1'"
  echo "$line" | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}'
}

# The centre of widget $1: "X Y".
widget_centre() {
  widget_rect "$1" | awk '{printf "%d %d\n", $1 + $3 / 2, $2 + $4 / 2}'
}

# Window position of full-size image pixel ($1, $2) (origin bottom-left), from
# where the program says the image shows.
image_point() {
  widget_rect image | awk -v ix="$1" -v iy="$2" -v w="$3" -v h="$4" \
    '{printf "%d %d\n", $1 + ix * $3 / w, $2 + $4 - iy * $4 / h}'
}

# Real input: pointer moves, buttons and keys, with a pause after each so
# that the program draws a frame in between.
pause() { sleep 0.15; }
move() { xdotool mousemove --window "$window" --sync "$1" "$2"; pause; }
click() {  # X Y [BUTTON]
  move "$1" "$2"
  xdotool click "${3:-1}"
  pause
}
click_widget() { click $(widget_centre "$1"); }
press_key() { xdotool key "$@"; pause; }  # to the window under the pointer
type_text() { xdotool type --delay 30 "$1"; pause; }
# A key held for a while, as a hand presses it: ImGui's text fields see a
# key only when it is down at a frame, and frames are slow under the
# sanitizers.
hold_key() {
  xdotool keydown "$1"
  sleep 0.4
  xdotool keyup "$1"
  pause
}
# Replaces the text of the field widget $1 with $2, as a person does.
type_into() {
  click_widget "$1"
  hold_key ctrl+a
  type_text "$2"
}
