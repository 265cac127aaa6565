#!/usr/bin/env bash
# The README's main command: builds kalimo-update, writes a sample installation,
# runs the whole update in the console and shows what changed in the catalogue
# (rows per table before and after).
#
#   scripts/demo.sh [DIR]     DIR: where to write the installation (default: a new
#                             folder under /tmp); BUILD_DIR: the build folder (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
demo=${1:-$(mktemp -d /tmp/kalimo-demo-XXXXXX)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target kalimo-update kalimo-sample

"$build/tools/sample/kalimo-sample" "$demo" >/dev/null
cp "$build/src/app/kalimo-update" "$demo/tool/"
catalogue="$demo/host/Kalimo.mdb"

# One "table<TAB>rows" line per table of the catalogue.
counts() {
  sqlite3 "$catalogue" "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\_%' ESCAPE '\\' ORDER BY name" |
    while IFS= read -r table; do
      printf '%s\t%s\n' "$table" "$(sqlite3 "$catalogue" "SELECT COUNT(*) FROM \"$table\"")"
    done
}

before=$(counts)
echo "== kalimo-update --console --yes --ini $demo/config/Kalimoware/Kalimo.ini"
status=0
"$demo/tool/kalimo-update" --console --yes --ini "$demo/config/Kalimoware/Kalimo.ini" || status=$?
after=$(counts)

echo
echo "== Rows per table of $catalogue"
printf '%-28s %10s %10s %10s\n' "table" "before" "after" "change"
join -t $'\t' -a 1 -a 2 -e 0 -o 0,1.2,2.2 <(echo "$before" | sort) <(echo "$after" | sort) |
  while IFS=$'\t' read -r table rows_before rows_after; do
    printf '%-28s %10s %10s %+10d\n' "$table" "$rows_before" "$rows_after" $((rows_after - rows_before))
  done
echo
echo "Systeme after the run: $(sqlite3 -separator ' ' "$catalogue" 'SELECT "LastRemede=" || LastRemede, "LastUpdate=" || LastUpdate FROM Systeme')"
echo "The installation stays in $demo"
exit "$status"
