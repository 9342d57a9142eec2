# SPDX-License-Identifier: Apache-2.0
# Sourced after window_session.sh by the window tests that edit the bundled
# example (300 x 200 pixels) saved as $script: where its image pixels show,
# gestures of a hand, and checks of the saved script through `morvane
# script`. Needs MORVANE, WORK, script and here (the tests' folder) set.

# Window position of image pixel (X, Y) of the example (origin bottom-left),
# from where the program says the view puts the image.
at() {
  sed -n 's/^view //p' "$view_out" | tail -n 1 |
    awk -v ix="$1" -v iy="$2" '{printf "%d %d\n", $2 + ix * $1, $3 - iy * $1}'
}
ctrl_alt_click() {
  move $(at "$1" "$2")
  xdotool keydown ctrl alt
  pause
  xdotool click 1
  pause
  xdotool keyup ctrl alt
  pause
}
drag() {  # from image (X1, Y1) to (X2, Y2) in steps, as a hand does
  read -r x1 y1 < <(at "$1" "$2")
  read -r x2 y2 < <(at "$3" "$4")
  move "$x1" "$y1"
  xdotool mousedown 1
  pause
  local x=$x1 y=$y1 step nx ny
  for step in 1 2 3 4; do
    nx=$((x1 + (x2 - x1) * step / 4)) ny=$((y1 + (y2 - y1) * step / 4))
    # A move to where the pointer is makes no event, which --sync would
    # wait for.
    [ "$nx $ny" = "$x $y" ] && continue
    move "$nx" "$ny"
    x=$nx y=$ny
  done
  xdotool mouseup 1
  pause
}
choose_show() {  # an item of the "show" menu
  click_widget knob:showwhat
  wait_for "^widget item:showwhat:$1 "
  click_widget "item:showwhat:$1"
}
show_frame() {  # typed into the frame box
  type_into frame "$1"
  hold_key Return
  wait_for "^frame $1\$"
}
# Whether script $1, as `morvane script` prints it, has the line $2. The
# text is read whole first: grep -q stopping early would end the program
# with a broken pipe.
script_has_line() {
  local text
  text=$("$MORVANE" script "$1") || fail "$1 does not read back"
  grep -qxF -- "$2" <<<"$text"
}
knob_text() { "$MORVANE" script "${2:-$script}" | awk -v knob="$1" -f "$here/curve_knob_text.awk"; }
# Checks that point $2 of curve $1 of KNOB $3 is within half an image pixel
# (one screen pixel at zoom 2) of ($4, $5): in the current curves, or in the
# keyshape at frame $6.
expect_point() {
  local text
  text=$(knob_text "$3")
  [ -n "${6:-}" ] && text=$(echo "$text" | awk -v t="$6" '$1 == "keypoint" && $2 == t { $1 = "point"; $2 = ""; print }' | sed 's/  / /')
  echo "$text" | awk -v c="$1" -v j="$2" -v x="$4" -v y="$5" '
    $1 == "point" && $2 == c && $3 == j { found = 1; dx = $4 - x; dy = $5 - y
      exit !(dx * dx <= 0.26 && dy * dy <= 0.26) }
    END { if (!found) exit 1 }' ||
    fail "$3: point $2 of curve $1 ${6:+at frame $6 }is not at ($4, $5): $(echo "$text" | grep "^point $1 ")"
}
expect_curves() {
  local counts
  counts=$(knob_text "$1" | grep '^curves')
  [ "$counts" = "curves $2" ] || fail "$1 has '$counts', expected 'curves $2'"
}
save() {
  local before
  before=$(count_lines "^saved ")
  press_key ctrl+s
  wait_count "^saved $script\$" $((before + 1))
}
# A screenshot of the whole screen into $1.
screenshot() { import -window root "$1"; }
# The pixel ($2, $3) of picture $1 as "R G B", 0 to 255.
pixel_of() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]\n" info:
}
