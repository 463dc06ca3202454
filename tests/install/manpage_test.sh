#!/usr/bin/env bash
# The man page renders without warnings, and it and the tool's two help texts
# (`tarnock --help` and `tarnock --component --help`) name the same long options:
# an option added to either mode fails here until the page describes it (and
# an option dropped, until the page forgets it). The short options the help
# texts list must be in the page too.
#
#   manpage_test.sh TARNOCK MANPAGE
set -euo pipefail
tool=$1 page=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings -l $page: $warnings"

long_options() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
help_texts=$("$tool" --help && "$tool" --component --help)
help=$(long_options <<<"$help_texts")
man_text=$(MANWIDTH=200 LC_ALL=C man -l "$page" 2>/dev/null | col -b)
man=$(long_options <<<"$man_text")
missing=$(comm -23 <(echo "$help") <(echo "$man"))
extra=$(comm -13 <(echo "$help") <(echo "$man"))
[ -z "$missing" ] || fail "options in --help or --component --help but not in the man page: $(echo $missing)"
[ -z "$extra" ] || fail "options in the man page but in neither --help nor --component --help: $(echo $extra)"
# Short options: each one a help text lists at the start of a line is in the page.
for short in $(grep -oE '^ +-[A-Za-z0-9]' <<<"$help_texts" | sort -u | tr -d ' '); do
  grep -qE -- "(^|[^A-Za-z0-9-])$short([^A-Za-z0-9]|\$)" <<<"$man_text" \
    || fail "option $short in a help text but not in the man page"
done
echo "man page and the help texts agree on $(echo "$help" | wc -l) long options"
