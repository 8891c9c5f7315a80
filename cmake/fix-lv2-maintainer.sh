#!/bin/sh
# JUCE 7.0.5's LV2 wrapper names the maker's e-mail address in the plugin's description whether
# there is one or not; without one it writes `foaf:mbox <>`, which a reader resolves to the
# description file itself. The maker gives no address: leave the empty one out.
# The description is left untouched, and the build stops, unless it holds that line exactly once,
# as the wrapper this was written for writes it.
set -e
ttl="$1"
line='		foaf:mbox <> ;'
count=$(grep -c -x -F "$line" "$ttl" || true)
if [ "$count" -ne 1 ]; then
    echo "$0: $ttl holds \"foaf:mbox <> ;\" $count times, not once as JUCE 7.0.5 writes it; not edited" >&2
    exit 1
fi
grep -v -x -F "$line" "$ttl" > "$ttl.tmp"
mv "$ttl.tmp" "$ttl"
