#!/usr/bin/env bash
# The benchmark: every figure the program is held to, measured on a quiet
# machine, several times, against its budget.
#
#   bash bench/run.sh [-n RUNS] [--tests-only | --engine-only] [BUILD_DIR]
#
# 1. Installs what is missing (scripts/install-deps.sh) and builds
#    (scripts/build.sh into BUILD_DIR, default build).
# 2. Runs every test labelled "figures" RUNS times (default 3, or
#    $BENCH_RUNS), one at a time, with LV_FIGURES pointing at one file; each
#    test appends its figures there through tests/Figures.h.
# 3. Compares the engine with the ffmpeg tool at equal settings (libx264
#    preset medium at a fixed bit rate, aac at a fixed bit rate, a generated
#    1080p clip, then a 3840x2160 one): one job's time and memory, five at
#    once, memory per job, the outputs' PSNR against the source; and plays a
#    1080p25 clip through the engine alone and beside five conversions,
#    against ffmpeg's decode and accurate seek. RUNS times; the figures go
#    to the same file.
# 4. Prints one table (figure, unit, budget, median, worst, verdict) and
#    exits non-zero when a median misses its budget, a figure named in
#    bench/figures.list never arrived, or a figure test failed.
#
# Figure names are <area>.<what> in lower case, words joined by "_"
# (engine.one_job_time_ratio, playback.frames_drawn); bench/figures.list
# names every expected figure and its areas.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=${BENCH_RUNS:-3}
parts=all
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    --tests-only) parts=tests; shift ;;
    --engine-only) parts=engine; shift ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    *) build=$1; shift ;;
  esac
done
case "$runs" in ''|*[!0-9]*|0) echo "runs must be a positive number" >&2; exit 2 ;; esac

echo "== installing what is missing"
bash scripts/install-deps.sh

echo "== building ($build, log in $build/bench-build.log)"
mkdir -p "$build"
LV_BUILD_DIR=$build bash scripts/build.sh > "$build/bench-build.log" 2>&1 || { tail -20 "$build/bench-build.log"; exit 1; }
build=$(cd "$build" && pwd)
macos="$build/Lumivane.app/Contents/MacOS"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
figures="$build/bench-figures.tsv"
: > "$figures"
export LV_FIGURES=$figures
status=0

# figure NAME VALUE UNIT BUDGET lower|higher: one line as tests/Figures.h writes it
figure() {
  printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" >> "$figures"
  echo "FIGURE $1 = $2 $3"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }'; }

if [ "$parts" != engine ]; then
  # The window figures drop the page cache before they measure, so that a
  # window's first open reads from disk as after a cold start
  # (tests/WmPing.h); only root may.
  if [ "$(id -u)" = 0 ]; then
    echo "== the window figures and the cold start drop the page cache before they measure"
  else
    echo "== not root: the window figures and the cold start cannot drop the page cache and are measured with what it holds"
  fi
  # The renderer the window figures draw with (each figure test runs an Xvfb
  # of its own, as this one). Where it draws in software (Mesa's llvmpipe)
  # the first open of a preview window after the drop is judged at 250 ms,
  # since it also reads in and compiles the renderer's drawing code.
  renderer=$(xvfb-run -a -s "-screen 0 1600x1000x24" "$macos/lumivane_glrenderer" 2>/dev/null) || renderer=none
  echo "== GL renderer: $renderer"
  # On a virtual machine whose host takes back the guest's free memory
  # (a virtio balloon with free page reporting, feature bit 5), memory the
  # drop freed is handed back to the host within seconds, and a window's
  # fresh buffers then wait for the host to supply it again: up to twenty
  # times the cost of a first touch elsewhere, and it varies run to run.
  for features in /sys/bus/virtio/drivers/virtio_balloon/*/features; do
    if [ -r "$features" ] && [ "$(cut -c6 "$features")" = 1 ]; then
      echo "== this machine's host takes back free memory: the window figures include its cost of supplying fresh memory again"
    fi
  done
  for i in $(seq "$runs"); do
    echo "== figure tests, run $i of $runs"
    # One at a time: a figure measured beside another test is not the figure.
    # The tests take their full-size cases here: the hostile subtitle files
    # at the sizes that once took minutes, and a run of a hundred clips.
    # The window figures start a window manager (openbox) for themselves;
    # their long subtitled file is made once into $build/bench-media.
    if ! (cd "$build" && LV_BENCH_FULL=1 LV_RUN_JOBS=${LV_RUN_JOBS:-100} xvfb-run -a -s "-screen 0 1600x1000x24" \
          ctest -L figures -j1 --output-on-failure > "$work/ctest$i.log" 2>&1); then
      grep -E "Failed|Timeout|Not Run" "$work/ctest$i.log" || true
      echo "a figure test failed (log: $work/ctest$i.log kept in $build/bench-ctest$i.log)"
      cp "$work/ctest$i.log" "$build/bench-ctest$i.log"
      status=1
    fi
    grep -E "tests passed|Total Test time" "$work/ctest$i.log" || true
  done
fi

if [ "$parts" != tests ]; then
  bench="$macos/orvalta_bench"
  play="$macos/orvalta_playbench"
  src="$work/src1080.mp4"
  VB=6000
  AB=128
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=10 \
    -f lavfi -i sine=f=440:r=48000:d=10 -ac 2 -c:v libx264 -preset veryfast -crf 20 \
    -pix_fmt yuv420p -c:a aac -b:a 192k "$src"
  clip="$work/play1080.mp4"
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=20 \
    -c:v libx264 -preset veryfast -crf 20 -g 250 -keyint_min 250 -sc_threshold 0 -pix_fmt yuv420p "$clip"
  src4k="$work/src4k.mp4"
  VB4K=12000
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=3840x2160:r=30:d=4 \
    -f lavfi -i sine=f=440:r=48000:d=4 -ac 2 -c:v libx264 -preset veryfast -crf 20 \
    -pix_fmt yuv420p -c:a aac -b:a 192k "$src4k"
  awk 'BEGIN { srand(12); for (i = 0; i < 20; i++) printf "%d\n", rand() * 19000000 }' > "$work/seeks"
  # 30 minutes written to a pipe as a live stream, as a browser records: no
  # duration, no index, so the probe reads it to the end for its length.
  # One minute encoded, joined thirty times.
  long="$work/long.webm"
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=s=640x360:r=25:d=60 \
    -f lavfi -i sine=f=440:r=48000:d=60 -c:v libvpx -deadline realtime -cpu-used 8 -b:v 1500k \
    -c:a libopus -b:a 96k "$work/minute.webm"
  for j in $(seq 30); do echo "file '$work/minute.webm'"; done > "$work/minutes.txt"
  ffmpeg -nostdin -loglevel error -y -f concat -safe 0 -i "$work/minutes.txt" -c copy -live 1 -f webm - |
    cat > "$long"

  # Paused seeks in joined or container-timed files against the same
  # streams in a container with an index: 10 minutes of a TV recording's
  # TS (MPEG-2, a key picture every 12, AC-3) and its streams copied into
  # MP4; a 1-hour book of six 10-minute Vorbis chapters joined byte for
  # byte and the same sound as one Ogg file. One minute or chapter is
  # encoded, the rest joined.
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=720x576:r=25:d=60 \
    -f lavfi -i sine=f=440:r=48000:d=60 -c:v mpeg2video -b:v 5M -g 12 -bf 2 -c:a ac3 "$work/minute.ts"
  for j in $(seq 10); do echo "file '$work/minute.ts'"; done > "$work/tsminutes.txt"
  ffmpeg -nostdin -loglevel error -y -f concat -safe 0 -i "$work/tsminutes.txt" -c copy "$work/tv.ts"
  ffmpeg -nostdin -loglevel error -y -i "$work/tv.ts" -c copy "$work/tv.mp4"
  awk 'BEGIN { srand(14); for (i = 0; i < 20; i++) printf "%d\n", rand() * 590000000 }' > "$work/tvseeks"
  for j in $(seq 6); do
    ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=f=$(( 200 + 100 * j )):r=44100:d=600" \
      -c:a libvorbis -q:a 2 "$work/chapter$j.ogg"
    echo "file '$work/chapter$j.ogg'"
  done > "$work/chapters.txt"
  (cd "$work" && cat chapter1.ogg chapter2.ogg chapter3.ogg chapter4.ogg chapter5.ogg chapter6.ogg > book.ogg)
  ffmpeg -nostdin -loglevel error -y -f concat -safe 0 -i "$work/chapters.txt" -c:a libvorbis -q:a 2 \
    "$work/onebook.ogg"
  awk 'BEGIN { srand(15); for (i = 0; i < 20; i++) printf "%d\n", rand() * 3590000000 }' > "$work/bookseeks"
  # 300 one-second FLV captures joined with cat, each clock from 0, as a
  # recorder restarted for each writes them, and the same captures as one
  # MPEG-PS (H.264 and MP3 in both)
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=64x48:r=25:d=1 \
    -f lavfi -i sine=f=440:r=44100:d=1 -c:v libx264 -preset veryfast -g 25 -c:a libmp3lame -b:a 32k \
    "$work/capture.flv"
  for j in $(seq 300); do cat "$work/capture.flv"; done > "$work/captures.flv"
  for j in $(seq 300); do echo "file '$work/capture.flv'"; done > "$work/captures.txt"
  ffmpeg -nostdin -loglevel error -y -f concat -safe 0 -i "$work/captures.txt" -c copy -f vob "$work/captures.mpg"
  awk 'BEGIN { srand(16); for (i = 0; i < 20; i++) printf "%d\n", rand() * 299000000 }' > "$work/captureseeks"

  # Engine job threads run at nice +5; the tool gets the same so that other
  # load on the machine weighs on both alike.
  NICE="nice -n 5"
  # wall seconds and peak RSS (kB) of a command, from GNU time
  measure() {
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" > /dev/null 2>&1
    cat "$work/t"
  }
  # the two sides as argument lists, so that GNU time runs them directly
  # (optional third and fourth: another source and video bit rate)
  cli() { echo $NICE ffmpeg -nostdin -loglevel error -y -i "${2:-$src}" -c:v libx264 -preset medium -b:v ${3:-$VB}k -c:a aac -b:a ${AB}k "$1"; }
  orv() { echo "$bench" "${3:-$src}" "$1" -f mp4 -v 28 -a 86018 -vb ${4:-$VB} -ab $AB -j "$2"; }
  # the average PSNR (dB) of an output's pictures against the source's
  psnr() {
    ffmpeg -nostdin -hide_banner -i "$1" -i "$2" -lavfi "[0:v][1:v]psnr" -f null - 2>&1 |
      awk '/PSNR/ { for (i = 1; i <= NF; i++) if ($i ~ /^average:/) { sub("average:", "", $i); v = $i } } END { print v + 0 }'
  }
  # MemAvailable in kB
  available() { awk '/^MemAvailable:/ { print $2 }' /proc/meminfo; }
  export ORVALTA_AUDIO=null

  # seconds a command takes, its output dropped
  took() {
    local s e
    s=$(date +%s%N)
    "$@" > /dev/null 2>&1
    e=$(date +%s%N)
    awk -v n=$(( e - s )) 'BEGIN { printf "%.3f", n / 1e9 }'
  }

  for i in $(seq "$runs"); do
    echo "== the length of a 30-minute stream written to a pipe, run $i of $runs"
    # the probe's own time (Info_Open and Info_GetDuration, as the add
    # calls them) against the tool's run
    cli_s=$(took ffmpeg -nostdin -loglevel error -i "$long" -c copy -f null -)
    read -r orv_s orv_len < <("$bench" -probe "$long" | awk '/^probe:/ { print $2, $5 }')
    echo "length scan: engine $orv_s s (length $orv_len s), ffmpeg -c copy -f null $cli_s s"
    figure engine.length_scan_ratio "$(ratio "$orv_s" "$cli_s")" ratio 1.0 lower

    echo "== engine against ffmpeg, run $i of $runs"
    read -r cli_t cli_m < <(measure $(cli "$work/cli.mp4"))
    read -r orv_t orv_m < <(measure $(orv "$work/orv.mp4" 1))
    figure engine.one_job_time_ratio "$(ratio "$orv_t" "$cli_t")" ratio 1.10 lower
    figure engine.one_job_memory_ratio "$(ratio "$orv_m" "$cli_m")" ratio 1.50 lower

    start=$(date +%s.%N)
    for j in 1 2 3 4 5; do $(cli "$work/cli$j.mp4") & done
    wait
    cli5=$(echo "$(date +%s.%N) - $start" | bc)
    read -r orv5 orv5_m < <(measure $(orv "$work/orv5.mp4" 5))
    figure engine.five_jobs_time_ratio "$(ratio "$orv5" "$cli5")" ratio 1.10 lower
    figure engine.memory_per_job_ratio "$(ratio "$(( orv5_m / 5 ))" "$cli_m")" ratio 1.2 lower
    cli_p=$(psnr "$work/cli.mp4" "$src")
    orv_p=$(psnr "$work/orv.mp4" "$src")
    echo "1080p PSNR: engine $orv_p dB, ffmpeg $cli_p dB"
    figure engine.psnr_1080p_difference "$(awk -v a="$orv_p" -v b="$cli_p" 'BEGIN { printf "%.3f", a - b }')" dB -0.3 higher

    echo "== engine against ffmpeg at 3840x2160, run $i of $runs"
    read -r cli_t cli_m < <(measure $(cli "$work/cli4k.mp4" "$src4k" $VB4K))
    read -r orv_t orv_m < <(measure $(orv "$work/orv4k.mp4" 1 "$src4k" $VB4K))
    echo "4K one job: engine $orv_t s $(( orv_m / 1024 )) MB, ffmpeg $cli_t s $(( cli_m / 1024 )) MB"
    figure engine.4k_one_job_time_ratio "$(ratio "$orv_t" "$cli_t")" ratio 1.10 lower
    figure engine.4k_one_job_memory_ratio "$(ratio "$orv_m" "$cli_m")" ratio 1.10 lower
    cli_p=$(psnr "$work/cli4k.mp4" "$src4k")
    orv_p=$(psnr "$work/orv4k.mp4" "$src4k")
    echo "4K PSNR: engine $orv_p dB, ffmpeg $cli_p dB"
    figure engine.psnr_4k_difference "$(awk -v a="$orv_p" -v b="$cli_p" 'BEGIN { printf "%.3f", a - b }')" dB -0.3 higher
    # five ffmpeg processes hold five times one's peak (about 13 GB): they
    # run only where that and 2 GB more are available, else the rows are
    # missing rather than the machine swapping or killing
    if [ "$(available)" -gt $(( 5 * cli_m + 2 * 1024 * 1024 )) ]; then
      start=$(date +%s.%N)
      for j in 1 2 3 4 5; do $(cli "$work/cli4k$j.mp4" "$src4k" $VB4K) & done
      wait
      cli5=$(echo "$(date +%s.%N) - $start" | bc)
      read -r orv5 orv5_m < <(measure $(orv "$work/orv4k5.mp4" 5 "$src4k" $VB4K))
      echo "4K five jobs: engine $orv5 s $(( orv5_m / 1024 )) MB, five ffmpeg $cli5 s (about $(( 5 * cli_m / 1024 )) MB)"
      figure engine.4k_five_jobs_time_ratio "$(ratio "$orv5" "$cli5")" ratio 1.10 lower
      figure engine.4k_memory_per_job_ratio "$(ratio "$(( orv5_m / 5 ))" "$cli_m")" ratio 1.10 lower
    else
      echo "4K five jobs: skipped, $(( $(available) / 1024 )) MB available, five ffmpeg processes need $(( 5 * cli_m / 1024 )) MB"
    fi

    echo "== playback, run $i of $runs"
    "$play" "$clip" "$work/seeks" > "$work/play" 2>&1 || { cat "$work/play"; status=1; }
    # "playback: D s of clip in W s, N pictures delivered, X dropped, P % on schedule, C CPU s"
    read -r onTime cpu < <(awk '/^playback:/ { print $(NF-6), $(NF-2) }' "$work/play")
    seek=$(awk '/^seek \+ picture:/ { print $5 }' "$work/play")
    cycle=$(awk '/^hidden editor cycle:/ { print $4 }' "$work/play")
    figure playback.on_time_alone "$onTime" % 95 higher
    figure editor.hidden_cycle_time "$cycle" ms 100 lower

    $(orv "$work/busy.mp4" 5) > /dev/null 2>&1 &
    busy=$!
    sleep 1
    "$play" "$clip" > "$work/play5" 2>&1 || true
    kill $busy 2>/dev/null || true
    wait $busy 2>/dev/null || true
    figure playback.on_time_beside_five "$(awk '/^playback:/ { print $(NF-6) }' "$work/play5")" % 90 higher

    /usr/bin/time -f "%U %S" -o "$work/t" ffmpeg -nostdin -loglevel error -i "$clip" -pix_fmt bgra -f null -
    figure playback.cpu_ratio "$(ratio "$cpu" "$(awk '{ print $1 + $2 }' "$work/t")")" ratio 1.5 lower
    for t in $(cat "$work/seeks"); do
      s=$(date +%s%N)
      ffmpeg -nostdin -loglevel error -ss "$(echo "scale=6; $t / 1000000" | bc)" -i "$clip" -frames:v 1 -f null -
      e=$(date +%s%N)
      echo $(( (e - s) / 1000 ))
    done | sort -n > "$work/cliseeks"
    # to the microsecond, as the player's median is printed
    cliseek=$(awk '{ a[NR] = $1 } END { printf "%.3f", a[int(NR / 2) + 1] / 1000 }' "$work/cliseeks")
    figure playback.seek_ratio "$(ratio "$seek" "$cliseek")" ratio 1.0 lower
    seekmedian() { "$play" --seeks "$1" "$2" | awk '/^seek \+ picture:/ { print $5 }'; }
    figure playback.ts_seek_ratio "$(ratio "$(seekmedian "$work/tv.ts" "$work/tvseeks")" \
      "$(seekmedian "$work/tv.mp4" "$work/tvseeks")")" ratio 1.5 lower
    figure playback.chained_seek_ratio "$(ratio "$(seekmedian "$work/book.ogg" "$work/bookseeks")" \
      "$(seekmedian "$work/onebook.ogg" "$work/bookseeks")")" ratio 3.0 lower
    figure playback.joined_flv_seek_ratio "$(ratio "$(seekmedian "$work/captures.flv" "$work/captureseeks")" \
      "$(seekmedian "$work/captures.mpg" "$work/captureseeks")")" ratio 3.0 lower
  done
fi

# The table: one row a figure, in the order of bench/figures.list, then any
# other figure reported. Median over the runs; worst is the run furthest
# from the budget's side.
echo
awk -F'\t' -v listfile="bench/figures.list" -v parts="$parts" '
  BEGIN {
    while ((getline line < listfile) > 0) {
      if (line ~ /^#/ || line ~ /^[ \t]*$/) continue
      split(line, f, "\t")
      # a part left out of this run is not expected
      if (parts != "all" && f[2] != parts) continue
      expected[++n] = f[1]
    }
  }
  NF >= 5 {
    name = $1
    if (!(name in count)) order[++m] = name
    v[name, ++count[name]] = $2 + 0; unit[name] = $3; budget[name] = $4 + 0; way[name] = $5
  }
  function sortvals(name,   i, j, t, k) {
    k = count[name]
    for (i = 1; i <= k; i++) s[i] = v[name, i]
    for (i = 2; i <= k; i++) for (j = i; j > 1 && s[j-1] > s[j]; j--) { t = s[j]; s[j] = s[j-1]; s[j-1] = t }
    return k
  }
  function row(name,   k, med, worst, ok) {
    k = sortvals(name)
    med = (k % 2) ? s[(k + 1) / 2] : (s[k / 2] + s[k / 2 + 1]) / 2
    worst = way[name] == "higher" ? s[1] : s[k]
    ok = way[name] == "higher" ? med >= budget[name] : med <= budget[name]
    if (!ok) missed++
    printf "%-36s %-6s %s%-9.3f %-10.3f %-10.3f %-3d %s\n", name, unit[name], (way[name] == "higher" ? ">=" : "<="),
      budget[name], med, worst, k, ok ? "ok" : "MISSED"
  }
  END {
    printf "%-36s %-6s %-11s %-10s %-10s %-3s %s\n", "figure", "unit", "budget", "median", "worst", "n", "verdict"
    for (i = 1; i <= n; i++) {
      name = expected[i]
      if (name in count) { row(name); shown[name] = 1; continue }
      printf "%-36s %-6s %-11s %-10s %-10s %-3s %s\n", name, "-", "-", "-", "-", 0, "missing"
      absent++
    }
    for (i = 1; i <= m; i++) if (!(order[i] in shown)) row(order[i])
    printf "\n%d figures, %d missed, %d missing\n", m, missed, absent
    exit (missed > 0 || absent > 0) ? 1 : 0
  }
' "$figures" || status=1
echo "figures: $figures"
exit $status
