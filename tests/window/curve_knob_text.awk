# SPDX-License-Identifier: Apache-2.0
# Reads one curve knob's text out of `morvane script` output, as the knob
# writes it: the header "2 P S M", then the current curves (a "1 n f 0" line
# per curve, eight blanks in, followed by its n point lines), then the
# keyshape table (a "T {" line per key, then its curves as above, two
# blanks further in). Prints, for KNOB:
#   curves N1 N2 ...      the point count of each current curve
#   point C J X Y         each point of the current curves
#   key T                 each keyshape frame
#   keypoint T C J X Y    each point of the keyshape at frame T
# Usage: awk -v knob=srcgrid -f curve_knob_text.awk
$1 == knob && $2 == "{" { inside = 1; block = ""; next }
inside && /^ [a-z_]+ / { inside = 0 }
!inside { next }
block == "" && $1 == "2" { block = "header"; next }
block == "header" && /^      1 [0-9]+ 0 0( \{)?$/ {
  block = "current"; curve = -1; next
}
block == "current" && /^        1 [0-9]+ [0-9-]+ 0$/ { curve++; count[curve] = $2; j = 0; next }
block == "current" && /^        [-0-9.e+]+ / && NF == 7 { print "point", curve, j++, $1, $2; next }
block == "current" && /^      1 [0-9]+ 0 0 0/ { block = "keys"; next }
block == "keys" && /^      [-0-9.e+]+  \{$/ { print "key", $1; frame = $1; kc = -1; next }
block == "keys" && /^          1 [0-9]+ [0-9-]+ 0$/ { kc++; kj = 0; next }
block == "keys" && /^          [-0-9.e+]+ / && NF == 7 { print "keypoint", frame, kc, kj++, $1, $2; next }
END {
  line = "curves"
  for (c = 0; c <= curve; c++) line = line " " count[c]
  print line
}
