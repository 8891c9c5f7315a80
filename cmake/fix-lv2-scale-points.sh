#!/bin/sh
# JUCE 7.0.5's LV2 wrapper writes the scale points of choice parameters as normalised positions
# (0, 0.333, 0.667, 1) although their range is the plain index range (0..3), so a host offering the
# choices as a menu sets the wrong entry. Rewrite each scale point's value as its index.
set -e
ttl="$1"
awk 'BEGIN { i = -1 }
     /lv2:scalePoint \[/ { i = 0 }
     i >= 0 && /rdf:value [^;]*;/ { sub(/rdf:value [^;]*;/, "rdf:value " i " ;"); i++ }
     /\] \.$/ { i = -1 }
     { print }' "$ttl" > "$ttl.tmp"
mv "$ttl.tmp" "$ttl"
