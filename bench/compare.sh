#!/usr/bin/env bash
# The whole update against plain SQL, in the console and in the window.
#
#   bench/compare.sh [SCALE ...]          (default: 10 100 1000)
#
# For each scale: writes a sample installation (kalimo-sample --scale N), then,
# each time on a fresh copy of its catalogue,
#   - the whole update in the console (kalimo-update --yes), start to end;
#   - the same in the window under Xvfb, from the click on the start button to
#     the final box;
#   - the plain-SQL floor: the schema upgrade alone (not timed), then
#     bench/floor.sql through the sqlite3 shell with the release attached and
#     the program's page cache, and likewise bench/floor-ordered.sql (each
#     table read in the catalogue's key order) under a 64 MB page cache; the
#     floor is the better of the two in each run;
# and prints one table (wall-clock seconds; processor seconds, user and
# system, which a busy machine disturbs less; peak resident memory of the
# process in MB) and the console's time by section, taken from the moments
# its captions appear on its output.
#
# Environment:
#   KALIMO_BENCH_BUILD  the Release build folder (default: build-rel beside
#                       this script's folder; configured and built if needed)
#   KALIMO_BENCH_TMP    where the installations go (default: /tmp); scale 1000
#                       needs about 6 GB there
#   KALIMO_BENCH_RUNS   runs of each measure, the median shown (default: 3; the
#                       runs take turns, so that a busy spell of the machine
#                       falls on all three measures)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${KALIMO_BENCH_BUILD:-$root/build-rel}
tmp=${KALIMO_BENCH_TMP:-/tmp}
runs=${KALIMO_BENCH_RUNS:-3}
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(10 100 1000)

# The start button's centre in pixels: kBoutonOKRect at 15 twips a pixel.
readonly ok_x=196 ok_y=208
# The page cache the program gives the catalogue (OpenConnection in src/catalogue/Engine.cpp).
readonly cache_size=-32768
# The key-ordered floor script's page cache: 64 MB.
readonly ordered_cache_size=-65536

if [ ! -x "$build/src/app/kalimo-update" ] || [ ! -x "$build/tools/sample/kalimo-sample" ] ||
   [ ! -x "$build/bench/kalimo_bench_upgrade" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target kalimo-update kalimo-sample kalimo_bench_upgrade >/dev/null
program=$build/src/app/kalimo-update
sample_tool=$build/tools/sample/kalimo-sample
upgrade_tool=$build/bench/kalimo_bench_upgrade

work=""
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$work" ] || rm -rf "$work"
}
trap cleanup EXIT

# --- the X server for the window -------------------------------------------------------

window_available=false
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null &&
   ldd "$program" | grep libfltk >/dev/null; then  # grep -q would end ldd early: pipefail
  window_available=true
fi

# A fresh server for each window run: other programs on this machine start and
# stop servers of their own. Xvfb picks a free display itself and writes it.
start_x() {
  local display_file="$tmp/bench-kalimo-display.$$"
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$display_file" \
    >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 600); do
    [ -s "$display_file" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(cat "$display_file")"
  rm -f "$display_file"
  for _ in $(seq 600); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "Xvfb did not start" >&2
  exit 1
}

stop_x() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

# --- helpers ----------------------------------------------------------------------------

seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
# Processor seconds and peak kilobytes from the file /usr/bin/time -f '%U %S %M' wrote.
cpu_seconds() { tail -1 "$1" | awk '{ printf "%.2f", $1 + $2 }'; }
peak_kb() { tail -1 "$1" | awk '{ print $3 }'; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Each line of standard input, preceded by the moment it arrived.
stamp_lines() {
  local line
  while IFS= read -r line; do printf '%s\t%s\n' "$EPOCHREALTIME" "$line"; done
}

fresh_catalogue() {
  cp "$work/pristine.mdb" "$sample/host/Kalimo.mdb"
  sync
}

release_rows() {
  local release=$1 total=0 table
  while IFS= read -r table; do
    total=$((total + $(sqlite3 "$release" "SELECT count(*) FROM \"$table\"")))
  done < <(sqlite3 "$release" "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")
  echo "$total"
}

# Sets console_seconds and console_kb; keeps the stamped output in console.log.
run_console() {
  fresh_catalogue
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S %M' -o "$work/console.mem" \
    "$sample/tool/kalimo-update" --yes --ini "$ini" </dev/null 2>"$work/console.err" |
    stamp_lines >"$work/console.log"
  local status=${PIPESTATUS[0]}
  end=$EPOCHREALTIME
  if [ "$status" -ne 0 ]; then
    echo "console run failed ($status):" >&2
    cut -f2 "$work/console.log" | tail -5 >&2
    cat "$work/console.err" >&2
    exit 1
  fi
  printf '%s\tend\n' "$end" >>"$work/console.log"
  console_seconds=$(seconds_between "$start" "$end")
  console_cpu=$(cpu_seconds "$work/console.mem")
  console_kb=$(peak_kb "$work/console.mem")
}

# Sets window_seconds, window_cpu and window_kb.
run_window() {
  fresh_catalogue
  start_x
  /usr/bin/time -f '%U %S %M' -o "$work/window.mem" \
    "$sample/tool/kalimo-update" --ini "$ini" </dev/null >/dev/null 2>"$work/window.err" &
  local pid=$! main="" box="" start end
  for _ in $(seq 400); do
    main=$(xdotool search --onlyvisible --name KALIMOWARE 2>/dev/null | head -1 || true)
    [ -n "$main" ] && break
    sleep 0.05
  done
  [ -n "$main" ] || { echo "the window did not open" >&2; cat "$work/window.err" >&2; exit 1; }
  sleep 0.5  # the start-up checks
  xdotool mousemove --window "$main" "$ok_x" "$ok_y" click 1
  start=$EPOCHREALTIME
  while :; do
    box=$(xdotool search --onlyvisible --name . 2>/dev/null | grep -vx "$main" | head -1 || true)
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "the window ended without a box" >&2; exit 1; }
    # Each look starts a process: looking more often slows the run measured
    # (by a fifth every 20 ms on this two-core machine) more than it sharpens the end.
    sleep 0.1
  done
  end=$EPOCHREALTIME
  local name
  name=$(xdotool getwindowname "$box")
  sleep 0.2  # the box takes the focus
  xdotool key Return
  local status=0
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ] || [ "$name" != "KalimoWare, mise à jour" ]; then
    echo "window run failed ($status), last box: $name" >&2
    cat "$work/window.err" >&2
    exit 1
  fi
  stop_x
  window_seconds=$(seconds_between "$start" "$end")
  window_cpu=$(cpu_seconds "$work/window.mem")
  window_kb=$(peak_kb "$work/window.mem")
}

# Times one floor script on a fresh, upgraded catalogue: sets script_seconds,
# script_cpu and script_kb.
run_floor_script() {
  local script=$1 cache=$2
  fresh_catalogue
  "$upgrade_tool" "$ini"
  sync
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S %M' -o "$work/floor.mem" \
    sqlite3 -bail "$sample/host/Kalimo.mdb" -cmd "PRAGMA cache_size = $cache" \
    -cmd "ATTACH DATABASE '$sample/tool/KalimoUD.mdb' AS r" \
    <"$here/$script"
  end=$EPOCHREALTIME
  script_seconds=$(seconds_between "$start" "$end")
  script_cpu=$(cpu_seconds "$work/floor.mem")
  script_kb=$(peak_kb "$work/floor.mem")
}

# The floor is the better of two scripts: floor.sql in the release's order
# under the program's page cache, and floor-ordered.sql in the catalogue's key
# order under 64 MB. Sets floor_seconds, floor_cpu, floor_kb, and the two times.
run_floor() {
  run_floor_script floor.sql "$cache_size"
  plain_seconds=$script_seconds
  floor_seconds=$script_seconds floor_cpu=$script_cpu floor_kb=$script_kb
  run_floor_script floor-ordered.sql "$ordered_cache_size"
  ordered_seconds=$script_seconds
  if awk -v a="$script_seconds" -v b="$floor_seconds" 'BEGIN { exit !(a < b) }'; then
    floor_seconds=$script_seconds floor_cpu=$script_cpu floor_kb=$script_kb
  fi
}

# The console's sections: each caption line to the next caption; the first
# stretch (from the wait text to the first caption) is the schema upgrade, the
# last ends with the final box. Counter lines (" 3 sur  57", "Profil N° 3",
# the backup's "34 %") are not captions.
section_times() {
  awk -F'\t' '
    !started { if ($2 == "Installation en cours") { started = 1; name = "(schema upgrade)"; at = $1 }
               next }
    $2 ~ /^ *-?[0-9]+ sur +-?[0-9]+$/ || $2 ~ /^Profil N° / || $2 ~ /^[0-9]+ %$/ { next }
    { printf "%s\t%.2f\n", name, $1 - at; name = $2; at = $1 }
    $2 ~ /^\[/ { exit }
  ' "$work/console.log"
}

# --- the measures -----------------------------------------------------------------------

row_format='%6s %9s | %8s %8s %8s %8s %8s | %8s %8s %8s %8s %8s | %8s %8s %8s'
declare -a table_lines floor_lines
declare -A section_seconds
declare -a section_order

for scale in "${scales[@]}"; do
  work=$(mktemp -d "$tmp/bench-kalimo-$scale-XXXXXX")
  sample=$work/sample
  "$sample_tool" "$sample" --scale "$scale" >/dev/null
  ini=$sample/config/Kalimoware/Kalimo.ini
  mv "$sample/host/Kalimo.mdb" "$work/pristine.mdb"
  cp "$program" "$sample/tool/kalimo-update"
  rows=$(release_rows "$sample/tool/KalimoUD.mdb")

  consoles=() windows=() floors=() console_kbs=() window_kbs=() floor_kbs=()
  console_cpus=() window_cpus=() floor_cpus=() plain_floors=() ordered_floors=()
  for ((run = 1; run <= runs; ++run)); do
    run_console
    consoles+=("$console_seconds") console_kbs+=("$console_kb") console_cpus+=("$console_cpu")
    if [ "$run" -eq 1 ]; then
      while IFS=$'\t' read -r name seconds; do
        [ -n "${section_seconds[$name]+x}" ] || section_order+=("$name")
        section_seconds[$name]+="$(printf '%10s' "$seconds")"
      done < <(section_times)
    fi
    if $window_available; then
      run_window
      windows+=("$window_seconds") window_kbs+=("$window_kb") window_cpus+=("$window_cpu")
    fi
    run_floor
    plain_floors+=("$plain_seconds") ordered_floors+=("$ordered_seconds")
    floors+=("$floor_seconds") floor_kbs+=("$floor_kb") floor_cpus+=("$floor_cpu")
  done

  console=$(median "${consoles[@]}") console_cpu=$(median "${console_cpus[@]}")
  floor=$(median "${floors[@]}") floor_cpu=$(median "${floor_cpus[@]}")
  window=- window_cpu=- window_peak=-
  if $window_available; then
    window=$(median "${windows[@]}") window_cpu=$(median "${window_cpus[@]}")
    window_peak=$(megabytes "$(median "${window_kbs[@]}")")
  fi
  table_lines+=("$(printf "$row_format" "$scale" "$rows" "$console" "$window" "$floor" \
    "$(ratio "$console" "$floor")" "$(ratio "$window" "$console")" \
    "$console_cpu" "$window_cpu" "$floor_cpu" "$(ratio "$console_cpu" "$floor_cpu")" \
    "$(ratio "$window_cpu" "$console_cpu")" "$(megabytes "$(median "${console_kbs[@]}")")" \
    "$window_peak" "$(megabytes "$(median "${floor_kbs[@]}")")")")
  floor_lines+=("$(printf '%6s %14s %14s' "$scale" "$(median "${plain_floors[@]}")" \
    "$(median "${ordered_floors[@]}")")")
  rm -rf "$work"
  work=""
done

echo "Whole update, median of $runs run(s): wall-clock seconds | processor seconds | peak memory (MB)"
printf "$row_format\n" scale rows console window floor con/flr win/con \
  console window floor con/flr win/con console window floor
printf '%s\n' "${table_lines[@]}"
echo
echo "The floor's two scripts, wall-clock seconds (median)"
printf '%6s %14s %14s\n' scale floor.sql floor-ordered
printf '%s\n' "${floor_lines[@]}"
echo
echo "Console time by section (seconds)"
printf '%-52s' section
for scale in "${scales[@]}"; do printf '%10s' "$scale"; done
echo
for name in "${section_order[@]}"; do printf '%-52s%s\n' "$name" "${section_seconds[$name]}"; done
