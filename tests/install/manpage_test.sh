#!/usr/bin/env bash
# The man page renders without warnings, and it and `tarnock --help` name the
# same long options: an option added to the tool fails here until the page
# describes it (and an option dropped, until the page forgets it). The short
# options --help lists must be in the page too.
#
#   manpage_test.sh TARNOCK MANPAGE
set -euo pipefail
tool=$1 page=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings -l $page: $warnings"

long_options() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
help=$("$tool" --help | long_options)
man_text=$(MANWIDTH=200 LC_ALL=C man -l "$page" 2>/dev/null | col -b)
man=$(long_options <<<"$man_text")
missing=$(comm -23 <(echo "$help") <(echo "$man"))
extra=$(comm -13 <(echo "$help") <(echo "$man"))
[ -z "$missing" ] || fail "options in --help but not in the man page: $(echo $missing)"
[ -z "$extra" ] || fail "options in the man page but not in --help: $(echo $extra)"
# Short options: each one --help lists at the start of a line is in the page.
for short in $("$tool" --help | grep -oE '^ +-[A-Za-z0-9]' | tr -d ' '); do
  grep -qE -- "(^|[^A-Za-z0-9-])$short([^A-Za-z0-9]|\$)" <<<"$man_text" \
    || fail "option $short in --help but not in the man page"
done
echo "man page and --help agree on $(echo "$help" | wc -l) long options"
