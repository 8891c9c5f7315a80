#!/bin/sh
# JUCE 7.0.5's LV2 wrapper names the maker's e-mail address in the plugin's description whether
# there is one or not; without one it writes `foaf:mbox <>`, which a reader resolves to the
# description file itself. The maker gives no address: leave the empty one out.
set -e
ttl="$1"
sed '/^[[:space:]]*foaf:mbox <> ;$/d' "$ttl" > "$ttl.tmp"
mv "$ttl.tmp" "$ttl"
