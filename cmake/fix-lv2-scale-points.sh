#!/bin/sh
# JUCE 7.0.5's LV2 wrapper writes the scale points of choice parameters as normalised positions
# (0, 0.333, 0.667, 1) although their range is the plain index range (0..3), so a host offering the
# choices as a menu sets the wrong entry. Rewrite each scale point's value as its index.
# The description is left untouched, and the build stops, unless every scale point's value is the
# normalised position exactly as the wrapper this was written for writes it (point i of n at
# i / (n - 1), six significant digits).
set -e
ttl="$1"
# Two passes over the file: the first counts each parameter's scale points, the second checks
# every value against its position and writes the indices.
awk 'function fail(why) { print FILENAME ":" FNR ": " why "; not edited" > "/dev/stderr"; bad = 1; exit 1 }
     FNR == 1 { pass++; block = 0; i = -1 }
     /lv2:scalePoint \[/ { block++; i = 0 }
     i >= 0 && /rdf:value [^;]*;/ {
         if (pass == 1) { points[block]++; i++; next }
         match($0, /rdf:value [^;]*;/)
         text = substr($0, RSTART + 10, RLENGTH - 11)
         sub(/ +$/, "", text)
         n = points[block]
         want = n < 2 ? "" : sprintf("%.6g", i / (n - 1))
         if (text != want)
             fail("scale point " i " of " n " is \"" text "\", not its normalised position \"" want "\" as JUCE writes it")
         sub(/rdf:value [^;]*;/, "rdf:value " i " ;")
         i++
     }
     /\] \.$/ { i = -1 }
     pass == 2 { print }
     END { if (bad) exit 1 }' "$ttl" "$ttl" > "$ttl.tmp" || { rm -f "$ttl.tmp"; exit 1; }
mv "$ttl.tmp" "$ttl"
