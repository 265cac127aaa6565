#!/bin/sh
# Peak memory of a whole update over a release whose link values are wide:
# ROWS remedy-symptom links whose Coef is a text of WIDTH characters (the
# catalogue's field refuses each). Prints the peak resident memory of each
# program given (default: this build's), so that a fix and what it replaced
# can be set side by side:
#   bench/wide-values.sh [PROGRAM ...]
# ROWS (default 2000) and WIDTH (default 100000) are taken from the environment.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
rows=${ROWS:-2000}
width=${WIDTH:-100000}
[ $# -gt 0 ] || set -- "$here/build/src/app/kalimo-update"
work=$(mktemp -d "${TMPDIR:-/tmp}/kalimo-wide-XXXXXX")
trap 'rm -rf "$work"' EXIT
for program in "$@"; do
  rm -rf "$work/sample"
  "$here/build/tools/sample/kalimo-sample" "$work/sample" --scale 1 >/dev/null
  sqlite3 "$work/sample/tool/KalimoUD.mdb" \
    "UPDATE [Liens Remede-Symptome] SET Coef = printf('%.*c', $width, 'x')
       WHERE rowid IN (SELECT rowid FROM [Liens Remede-Symptome] LIMIT $rows);"
  cp "$program" "$work/sample/tool/kalimo-update"
  size=$(du -m "$work/sample/tool/KalimoUD.mdb" | cut -f1)
  /usr/bin/time -f '%M %e' -o "$work/time" "$work/sample/tool/kalimo-update" --console --yes \
    --ini "$work/sample/config/Kalimoware/Kalimo.ini" >"$work/out" 2>&1 || true
  read -r peak seconds <"$work/time"
  printf '%s: release %s MB (%s links of %s characters), peak %s MB, %s s, %s\n' "$program" "$size" \
    "$rows" "$width" "$((peak / 1024))" "$seconds" "$(grep -m1 -o 'Installation terminée\|Erreur No .*' "$work/out")"
done
