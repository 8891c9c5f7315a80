#!/bin/sh
# The build's edits of the LV2 description that JUCE's wrapper writes (cmake/fix-lv2-*.sh):
#   lv2_description_edits.sh <scripts folder> <fixtures folder> <built bundle> <JUCE's LV2 helper> <scratch folder>
# 1. On a description as JUCE writes it, the two edits give exactly the description expected.
# 2. On a description that differs from what they were written for, each stops with a non-zero
#    exit and leaves the file as it was.
# 3. The built bundle's description is JUCE's own, written again here from the built binary by
#    JUCE's helper, with the two edits and nothing else.
set -u
scripts="$1"; fixtures="$2"; bundle="$3"; helper="$4"; work="$5"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work"

edit() { sh "$scripts/fix-lv2-maintainer.sh" "$1" && sh "$scripts/fix-lv2-scale-points.sh" "$1"; }

# 1. JUCE's text in, the expected text out.
cp "$fixtures/dsp-from-juce.ttl" "$work/dsp.ttl"
if ! edit "$work/dsp.ttl"; then
    fail "the edits refused JUCE's own description"
elif ! cmp -s "$work/dsp.ttl" "$fixtures/dsp-edited.ttl"; then
    fail "the edited description differs from the expected one:"
    diff "$fixtures/dsp-edited.ttl" "$work/dsp.ttl" >&2
fi

# 2. Texts they were not written for: each edit stops and writes nothing.
refuses() { # <script> <what> <sed program applied to JUCE's text>
    sed "$3" "$fixtures/dsp-from-juce.ttl" > "$work/changed.ttl"
    cp "$work/changed.ttl" "$work/before.ttl"
    if sh "$scripts/$1" "$work/changed.ttl" 2> "$work/stderr"; then
        fail "$1 accepted $2"
    elif [ ! -s "$work/stderr" ]; then
        fail "$1 refused $2 without saying why"
    fi
    cmp -s "$work/changed.ttl" "$work/before.ttl" || fail "$1 changed the file although it refused $2"
    [ ! -e "$work/changed.ttl.tmp" ] || fail "$1 left its temporary file behind for $2"
}
refuses fix-lv2-maintainer.sh "a description with an e-mail address" 's/foaf:mbox <>/foaf:mbox <mailto:info@example.org>/'
refuses fix-lv2-maintainer.sh "a description without the address line" '/foaf:mbox/d'
refuses fix-lv2-maintainer.sh "a description with the address line twice" '/foaf:mbox/p'
refuses fix-lv2-scale-points.sh "scale points already at their indices" 's/rdf:value 0\.333333 ;/rdf:value 1 ;/; s/rdf:value 0\.666667 ;/rdf:value 2 ;/'
refuses fix-lv2-scale-points.sh "a scale point off its position" 's/rdf:value 0\.666667 ;/rdf:value 0.5 ;/'
refuses fix-lv2-scale-points.sh "a scale point that is not a number" 's/rdf:value 0\.333333 ;/rdf:value "a third" ;/'

# 3. The built bundle against JUCE's helper run again on the built binary.
mkdir -p "$work/raw"
cp "$bundle"/*.so "$work/raw/"
if ! (cd "$work/raw" && "$helper" "$work/raw/$(basename "$bundle"/*.so)") > "$work/helper.log" 2>&1; then
    fail "JUCE's helper did not write the description again:"
    cat "$work/helper.log" >&2
else
    for ttl in "$bundle"/*.ttl; do
        name=$(basename "$ttl")
        [ -e "$work/raw/$name" ] || { fail "the helper wrote no $name"; continue; }
        if [ "$name" = dsp.ttl ]; then
            cmp -s "$work/raw/$name" "$ttl" && fail "the built dsp.ttl is JUCE's unedited one"
            edit "$work/raw/$name" || fail "the edits refused the description JUCE writes for the built binary"
        fi
        cmp -s "$work/raw/$name" "$ttl" || { fail "the built $name is not JUCE's with the edits:"; diff "$work/raw/$name" "$ttl" >&2; }
    done
    # Edited once, the description is no longer the text the edits were written for.
    cp "$bundle/dsp.ttl" "$work/again.ttl"
    sh "$scripts/fix-lv2-maintainer.sh" "$work/again.ttl" 2> /dev/null && fail "the maintainer edit accepted the built, already edited description"
    sh "$scripts/fix-lv2-scale-points.sh" "$work/again.ttl" 2> /dev/null && fail "the scale point edit accepted the built, already edited description"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
rm -rf "$work"
echo "the LV2 description edits hold"
