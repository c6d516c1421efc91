#!/usr/bin/env bash
# Measures MotionWarden's -port client service under clients (not run by CI;
# loopback only; ends every process it starts):
#  - memory: resident size (VmRSS, largest of samples every 0.5 s) on the
#    highway clip at 320x240 and 640x480 (the kit stand-in scales the clip by
#    nearest neighbour to the settings' video_resolution), with 0, 1, 2 and 7
#    clients asking for every frame with all seven debug images;
#  - stalls: a client pings every 100 ms while seven clients send a record
#    the service rejects and then hold their sockets without reading; the
#    median and the largest time to each answer;
#  - clients and slots: what a listening, a one-ping and a frame client get
#    over 35 s, with the times; a newcomer when eight quiet clients hold the
#    slots, when eight frame clients do, and when eight pinging clients do;
#  - frame gaps: the gaps between the frames a client asking at 5, 10 (the
#    clip's own rate) and 0 (every frame) frames per second receives;
#  - accepting: a newcomer's greeting while a peer connects and closes in a
#    loop;
#  - reload: how long the port is closed after SIGUSR1 (the listening socket
#    watched in /proc/net/tcp);
#  - the memory bound as resident size: at 640x480, 8 clients asking for
#    every frame and reading 64 KiB per second each for ZU_RSS_SECONDS
#    (120), then they leave; VmRSS idle, the largest during the run and 3 s
#    after they left, the frames per second the program processed idle and
#    during the run (the kit's trace), and how many clients stayed connected
#    throughout. Three times: all 8 asking for the seven images the program makes
#    (one selection), then 8 distinct selections (the seven, then each of
#    the seven left out in turn), then 8 clients that each switch to a new
#    request every 2 to 5 s with a random set of the seven images and a
#    random tracks flag (zu_port_client's switch mode, seeded 1 to 8).
#  - readers (ZU_MEASURE=readers only): see below.
#  - the fatal line (ZU_MEASURE=fatal only; needs no clip): MotionWarden
#    with sensitivity 101, which it refuses on the first frame, started
#    ZU_FATAL_RUNS (10) times on the kit's synthetic scene while a client
#    starts a connect every 2 ms (zu_port_client's knock mode): per run,
#    whether "Unable to set parameters" is the last line of the log, and
#    when the last connection the port took began, against the line's time
#    stamp. With ZU_COMPARE naming another MotionWarden (an older build),
#    each run starts that one too, right before, for a comparison in one
#    run.
#  - the kernel's share (ZU_MEASURE=kernel only): at 640x480, one client
#    asking for every frame with the seven images and reading at full
#    speed for ZU_FULL_SECONDS (30): the frames and bytes per second it got
#    and the program's frame rate; then 8 such clients reading 8 KiB a second
#    for ZU_SENDQ_SECONDS (45): the sum of the service's Send-Q (ss) over
#    its connections, sampled every 0.5 s, the largest and the last; then
#    one client sending 64 KiB records as fast as it can for 25 s: the
#    service's Recv-Q on it, the largest of samples every 0.5 s.
#  - the cost of selections that change (ZU_MEASURE=switch-cost only): at
#    640x480, in one program run, 8 clients of distinct selections reading
#    64 KiB a second for ZU_COST_SECONDS (60), then, once they have left, 8
#    clients that switch to a random request every 2 to 5 s (seeded 1 to
#    8) for as long, then 8 clients that read at full speed and ask anew
#    every 0.1 to 0.3 s for the first k of the seven images (k from 0 to 7
#    at random) and a random tracks flag (zu_port_client's hop mode, seeded
#    1 to 8) for as long; the program's CPU time (utime + stime) and minor
#    page faults each second (/proc/PID/stat), after the first
#    ZU_COST_SETTLE (10) seconds of each phase: the mean, the least and the
#    most, and switching's CPU over fixed selections'; VmRSS idle, the
#    largest during each phase and 3 s after the last clients left, and the
#    frames per second the program processed.
#  - paces (ZU_MEASURE=paces only): at 640x480, two clients each reading 1,
#    2, 4 and 8 KiB once a second (every frame with the seven images) for
#    ZU_READER_SECONDS (90): which of them the service closed, and when.
#  - orphans (ZU_MEASURE=orphans only): at 640x480, 8 clients that never
#    read (receive buffer 4 KiB), each connecting anew every 42 s while
#    keeping its old sockets open, for ZU_ORPHAN_SECONDS (150): the bytes in
#    the send queues of the service's sockets in every state but LISTEN,
#    sampled every 0.5 s, the largest sum, the largest part of it in
#    sockets no longer established (connections the service let go of) and
#    the largest single socket's.
#
#   bash scripts/port_measure.sh [MotionWarden] [zu_port_client]
#
# Without arguments it builds both (Release, out/port-measure, with the
# benchmarks' folder for the client; ZU_JOBS caps the build's parallel jobs).
# ZU_MEASURE_SECONDS sets how long clients run (20). ZU_MEASURE=rss measures
# the resident size alone (the three kinds of selections), ZU_MEASURE=rss-same,
# rss-distinct or rss-switch one of them; ZU_MEASURE=switch-cost the cost of
# selections that change (above). ZU_MEASURE=readers measures alone whether 3
# clients that read 64 KiB once a second stay connected for
# ZU_READER_SECONDS (60) with the system's default buffers, and when a client
# that never reads is closed; run it also in a network namespace whose
# loopback has an Ethernet MTU (as root):
#   unshare --net sh -c 'ip link set lo up mtu 1500 && ZU_MEASURE=readers bash scripts/port_measure.sh'
# Other environment (say MALLOC_ARENA_MAX=2) reaches the program.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/out-folders.sh
clip=${ZU_CLIP:-$root/../shared/data/highway.y4m}
seconds=${ZU_MEASURE_SECONDS:-20}
if [ ! -f "$clip" ] && [ "${ZU_MEASURE:-}" != fatal ]; then
  echo "no clip at $clip: nothing measured"
  exit 0
fi
if [ $# -eq 0 ]; then
  configure_out port-measure "${CC:-cc}" "${CXX:-c++}" -DCMAKE_BUILD_TYPE=Release -DZU_BUILD_TESTS=OFF -DZU_BUILD_BENCH=ON
  cmake --build "$out/port-measure" -j "${ZU_JOBS:-$(nproc)}" --target MotionWarden zu_port_client
fi
prog=$(realpath "${1:-$out/port-measure/apps/MotionWarden/MotionWarden}")
client=$(realpath "${2:-$out/port-measure/bench/zu_port_client}")

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
start_program() {  # resolution; sets pid and port
  local home=$work/MotionWarden
  rm -rf "$home"
  mkdir -p "$home/html"
  cat >"$home/html/settings_xml.txt" <<XML
<Settings>
  <zones><polygon><point><x>0.1</x><y>0.1</y></point><point><x>0.9</x><y>0.1</y></point><point><x>0.9</x><y>0.9</y></point><point><x>0.1</x><y>0.9</y></point></polygon></zones>
  <zone_type>inclusion</zone_type>
  <video_resolution>$1</video_resolution>
</Settings>
XML
  port=$(free_port)
  : >"$work/trace.txt"
  CS_APP_HOME=$home CSDK_SIM_SOURCE=$clip CSDK_SIM_END=loop CSDK_SIM_TRACE=$work/trace.txt \
    "$prog" -port "$port" >"$work/program.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  sleep 5
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "MotionWarden did not start:"; cat "$work/program.log"; exit 1
  fi
}

stop_program() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
refreshes() { grep -c '^csdk_refresh_vframe' "$work/trace.txt" || true; }
mib() { echo "scale=1; $1 / 1024" | bc; }
per_second() { echo "scale=1; $1 / $2" | bc; }

measure_rss() {  # same|distinct|switch
  local seconds=${ZU_RSS_SECONDS:-120} idle idle_fps frames begin peak run_fps after r left i log
  log=$work/slow-$1.log
  : >"$log"
  start_program 640x480
  # Idle: settled, then 10 s for the frame rate.
  sleep 5
  frames=$(refreshes); sleep 10
  idle_fps=$(per_second $(($(refreshes) - frames)) 10)
  idle=$(rss_kb "$pid")
  cpids=()
  for i in 0 1 2 3 4 5 6 7; do
    left=0
    [ "$1" = distinct ] && left=$i
    if [ "$1" = switch ]; then
      "$client" "$port" switch "$seconds" $((i + 1)) >>"$log" 2>&1 &
    else
      "$client" "$port" slow "$seconds" "$left" >>"$log" 2>&1 &
    fi
    cpids+=("$!"); pids+=("$!")
  done
  frames=$(refreshes)
  begin=$SECONDS
  peak=$idle
  while [ $((SECONDS - begin)) -lt "$seconds" ]; do
    r=$(rss_kb "$pid")
    [ "$r" -gt "$peak" ] && peak=$r
    sleep 0.5
  done
  run_fps=$(per_second $(($(refreshes) - frames)) $((SECONDS - begin)))
  for c in "${cpids[@]}"; do wait "$c" 2>/dev/null || true; done
  sleep 3
  after=$(rss_kb "$pid")
  stop_program
  if [ "$1" = distinct ]; then
    echo "== resident size at 640x480, 8 clients asking every frame with 8 distinct selections of the 7 images, reading 64 KiB/s, $seconds s"
  elif [ "$1" = switch ]; then
    echo "== resident size at 640x480, 8 clients asking every frame with a random set of the 7 images and tracks flag, anew every 2-5 s, reading 64 KiB/s, $seconds s"
  else
    echo "== resident size at 640x480, 8 clients asking every frame with 7 images, reading 64 KiB/s, $seconds s"
  fi
  echo "   idle:           $(mib "$idle") MiB ($idle_fps frames per second)"
  echo "   at most:        $(mib "$peak") MiB (+$(mib $((peak - idle))) MiB over idle; $run_fps frames per second)"
  echo "   3 s after:      $(mib "$after") MiB (+$(mib $((after - idle))) MiB over idle)"
  echo "   connected throughout: $(grep -c 'connected throughout' "$log" || true) of 8 clients"
  sed 's/^/   client: /' "$log"
}

measure_readers() {
  local seconds=${ZU_READER_SECONDS:-60} mtu began
  mtu=$(ip -o link show lo | sed -n 's/.* mtu \([0-9]*\).*/\1/p')
  start_program 640x480
  began=$(date +%T.%3N)
  cpids=()
  for mode in sip sip sip stuck; do
    "$client" "$port" "$mode" "$seconds" >>"$work/readers.log" 2>&1 &
    cpids+=("$!"); pids+=("$!")
  done
  for c in "${cpids[@]}"; do wait "$c" 2>/dev/null || true; done
  stop_program
  echo "== 3 clients reading 64 KiB once a second and 1 that never reads, every frame with 7 images, 640x480, loopback MTU $mtu, $seconds s"
  sort "$work/readers.log" | sed 's/^/   /'
  echo "   clients connected at $began; the log on clients closed:"
  grep -h "took no bytes\|Reading from\|Sending frame" "$work/program.log" | sed 's/^/   log: /' || true
}

# Starts 8 clients of one mode, their lines appended to the log; sets cpids.
start_eight() {  # log mode args...
  local log=$1 i
  shift
  cpids=()
  for i in 1 2 3 4 5 6 7 8; do
    "$client" "$port" "$@" >>"$log" 2>&1 &
    cpids+=("$!"); pids+=("$!")
  done
}

mtu_of_lo() { ip -o link show lo | sed -n 's/.* mtu \([0-9]*\).*/\1/p'; }
# The bytes queued in the send buffers of the service's connections, and
# the most on one of them.
send_q_sum() {
  ss -Htn state established "( sport = :$port )" | awk '{ sum += $2; if ($2 > most) most = $2 } END { print sum + 0, most + 0 }'
}

measure_kernel() {
  local seconds=${ZU_FULL_SECONDS:-30} sendq_seconds=${ZU_SENDQ_SECONDS:-45} mtu frames begin fps q peak i n
  mtu=$(mtu_of_lo)
  start_program 640x480
  frames=$(refreshes); begin=$SECONDS
  "$client" "$port" full "$seconds" >"$work/full.log" 2>&1 || true
  fps=$(per_second $(($(refreshes) - frames)) $((SECONDS - begin)))
  echo "== a full-speed reader, every frame with 7 images, 640x480, loopback MTU $mtu, $seconds s"
  sed 's/^/   /' "$work/full.log"
  echo "   the program processed $fps frames per second meanwhile"
  stop_program
  start_program 640x480
  start_eight "$work/sendq.log" sip "$sendq_seconds" 8
  peak=0; begin=$SECONDS; q=0; one=0
  while [ $((SECONDS - begin)) -lt $((sendq_seconds - 1)) ]; do
    read -r q most < <(send_q_sum)
    [ "$q" -gt "$peak" ] && peak=$q
    [ "$most" -gt "$one" ] && one=$most
    sleep 0.5
  done
  n=$(ss -Htn state established "( sport = :$port )" | wc -l)
  for c in "${cpids[@]}"; do wait "$c" 2>/dev/null || true; done
  stop_program
  echo "== 8 clients reading 8 KiB a second, every frame with 7 images, 640x480, loopback MTU $mtu, $sendq_seconds s"
  echo "   Send-Q summed over the service's connections: at most $peak bytes ($(mib $((peak / 1024))) MiB), last $q bytes, over $n connections"
  echo "   Send-Q of one connection: at most $one bytes"
  sed 's/port [0-9]*/port P/' "$work/sendq.log" | sort | uniq -c | sed 's/^/   /'
  start_program 640x480
  "$client" "$port" flood 25 >"$work/flood.log" 2>&1 &
  cpids=("$!"); pids+=("$!")
  peak=0; begin=$SECONDS
  while [ $((SECONDS - begin)) -lt 24 ]; do
    q=$(ss -Htn state established "( sport = :$port )" | awk '{ sum += $1 } END { print sum + 0 }')
    [ "$q" -gt "$peak" ] && peak=$q
    sleep 0.5
  done
  wait "${cpids[0]}" 2>/dev/null || true
  stop_program
  echo "== a client sending 64 KiB records as fast as it can, 640x480, loopback MTU $mtu, 25 s"
  echo "   Recv-Q of the service's connection: at most $peak bytes"
  sed 's/^/   /' "$work/flood.log"
}

# The peer ports of the service's established connections, one line per
# second as "SECONDS PORT..." (seconds since the call), for $1 seconds.
watch_established() {
  local begin=$SECONDS
  while [ $((SECONDS - begin)) -lt "$1" ]; do
    echo "$((SECONDS - begin)) $(ss -Htn state established "( sport = :$port )" | awk '{ n = split($4, a, ":"); printf "%s ", a[n] }')"
    sleep 1
  done
}

measure_paces() {
  local seconds=${ZU_READER_SECONDS:-90} mtu began kib line p last
  mtu=$(mtu_of_lo)
  start_program 640x480
  began=$(date +%T.%3N)
  cpids=()
  for kib in 1 2 4 8 1 2 4 8; do
    "$client" "$port" sip "$seconds" "$kib" >>"$work/paces.log" 2>&1 &
    cpids+=("$!"); pids+=("$!")
  done
  # The service's side: a connection it closed leaves its established list
  # at once, while the client may not see the close behind unread bytes.
  watch_established $((seconds - 1)) >"$work/established.log"
  for c in "${cpids[@]}"; do wait "$c" 2>/dev/null || true; done
  stop_program
  echo "== 2 clients each reading 1, 2, 4 and 8 KiB once a second, every frame with 7 images, 640x480, loopback MTU $mtu, $seconds s"
  sort -n -k2 "$work/paces.log" | while read -r line; do
    p=$(echo "$line" | sed -n 's/.*port \([0-9]*\):.*/\1/p')
    last=$(awk -v p="$p" '{ for (i = 2; i <= NF; ++i) if ($i == p) t = $1 } END { print t + 0 }' "$work/established.log")
    if [ "$last" -ge $((seconds - 3)) ]; then
      echo "   $line; kept by the service throughout"
    else
      echo "   $line; closed by the service $last to $((last + 1)) s after it connected"
    fi
  done
  echo "   clients connected at $began; the log on clients closed:"
  grep -h "took no bytes\|Reading from\|Sending frame" "$work/program.log" | sed 's/^/   log: /' || true
}

# Milliseconds since midnight of a log time, HH:MM:SS.mmm.
ms_of_day() { echo "$1" | awk -F'[:.]' '{ print (($1 * 60 + $2) * 60 + $3) * 1000 + $4 }'; }

fatal_run() {  # program label
  local home=$work/MotionWarden status line at stamp last last_taken gap where after
  rm -rf "$home"
  mkdir -p "$home/html"
  cat >"$home/html/settings_xml.txt" <<XML
<Settings>
  <video_resolution>320x240</video_resolution>
  <sensitivity>101</sensitivity>
</Settings>
XML
  port=$(free_port)
  TZ=UTC0 "$client" "$port" knock 2 >"$work/knock.log" 2>&1 &
  local knocker=$!
  pids+=("$knocker")
  status=0
  TZ=UTC0 CS_APP_HOME=$home "$1" -port "$port" >"$work/fatal.log" 2>"$work/fatal.err" || status=$?
  wait "$knocker" 2>/dev/null || true
  line=$(grep -n 'Unable to set parameters' "$work/fatal.log" | head -1)
  at=${line%%:*}
  stamp=$(echo "$line" | sed -n 's/^[0-9]*:\([0-9:.]*\) .*/\1/p')
  last=$(wc -l <"$work/fatal.log")
  last_taken=$(sed -n 's/.*last at \([0-9:.]*\).*/\1/p' "$work/knock.log")
  if [ -z "$stamp" ]; then
    echo "   $2: status $status, no fatal line"
    return
  fi
  if [ "$at" = "$last" ] && [ ! -s "$work/fatal.err" ]; then
    after="the fatal line is the last"
  else
    after="$((last - at)) line(s) after the fatal line, $(wc -l <"$work/fatal.err") on stderr"
  fi
  gap=""
  if [ -z "$last_taken" ]; then
    where="no connection taken"
  else
    gap=$(($(ms_of_day "$last_taken") - $(ms_of_day "$stamp")))
    if [ "$gap" -gt 0 ]; then where="$gap ms after"; else where="$((-gap)) ms before"; fi
    where="the last connection taken began $where the line's stamp"
  fi
  echo "   $2: status $status; $after; $where ($(sed 's/^knock: //' "$work/knock.log"); line at $stamp)"
  tail -n +$((at + 1)) "$work/fatal.log" | sed 's/^/      after: /'
  sed 's/^/      stderr: /' "$work/fatal.err"
  [ "$after" = "the fatal line is the last" ] && after=1 || after=0
  echo "$2 $after $gap" >>"$work/fatal.sum"
}

measure_fatal() {
  local runs=${ZU_FATAL_RUNS:-10} i
  : >"$work/fatal.sum"
  echo "== MotionWarden -port with sensitivity 101 (refused on the first frame), a client starting a connect every 2 ms; $runs runs"
  for i in $(seq 1 "$runs"); do
    [ -n "${ZU_COMPARE:-}" ] && fatal_run "$ZU_COMPARE" "compared $i"
    fatal_run "$prog" "run $i"
  done
  # Each line of fatal.sum: the label's two words, 1 when the fatal line was
  # the last, the gap in ms (empty when nothing was taken).
  awk '{ kind = $1; n[kind]++; ok[kind] += $3
         if (NF == 4) { if (!(kind in lo) || $4 < lo[kind]) lo[kind] = $4
                        if (!(kind in hi) || $4 > hi[kind]) hi[kind] = $4
                        if ($4 > 0) late[kind]++ } }
       END { for (k in n) printf "   %s: the fatal line last in %d of %d; connections taken after its stamp in %d of %d; last taken from %s to %s ms after the stamp\n",
                                 k == "run" ? "this build" : "compared", ok[k], n[k], late[k] + 0, n[k], lo[k], hi[k] }' "$work/fatal.sum"
}

measure_orphans() {
  local seconds=${ZU_ORPHAN_SECONDS:-150} mtu begin total gone most peak=0 peak_gone=0 peak_one=0
  mtu=$(mtu_of_lo)
  start_program 640x480
  start_eight "$work/hoard.log" hoard "$seconds" 42
  begin=$SECONDS
  while [ $((SECONDS - begin)) -lt $((seconds - 1)) ]; do
    # Every state but LISTEN: established, and those the service let go of.
    read -r total gone most < <(ss -Htn state all "( sport = :$port )" | awk '
      $1 != "LISTEN" { sum += $3; if ($1 != "ESTAB") off += $3; if ($3 > most) most = $3 }
      END { print sum + 0, off + 0, most + 0 }')
    [ "$total" -gt "$peak" ] && peak=$total
    [ "$gone" -gt "$peak_gone" ] && peak_gone=$gone
    [ "$most" -gt "$peak_one" ] && peak_one=$most
    sleep 0.5
  done
  ss -Htn state all "( sport = :$port )" | awk '$1 != "LISTEN" { n[$1]++; q[$1] += $3 } END { for (s in n) printf "%s %d %d\n", s, n[s], q[s] }' >"$work/states.log"
  for c in "${cpids[@]}"; do wait "$c" 2>/dev/null || true; done
  stop_program
  echo "== 8 clients that never read (receive buffer 4 KiB), each connecting anew every 42 s and keeping its old sockets, every frame with 7 images, 640x480, loopback MTU $mtu, $seconds s"
  echo "   Send-Q of the service's sockets in every state but LISTEN: at most $peak bytes ($(mib $((peak / 1024))) MiB) in all"
  echo "   of it in sockets no longer established: at most $peak_gone bytes; on one socket: at most $peak_one bytes"
  echo "   at the end (state, sockets, Send-Q):"
  sed 's/^/     /' "$work/states.log"
  sort "$work/hoard.log" | uniq -c | sed 's/^/   /'
  grep -h "took no bytes" "$work/program.log" | sed 's/^/   log: /' || true
}

# minflt and utime + stime (clock ticks) of the process, from its stat
# line (the fields after the command's closing parenthesis).
faults_and_ticks() {
  sed 's/.*) //' "/proc/$1/stat" | awk '{ print $8, $12 + $13 }'
}

# Samples the program every second for $1 seconds into $2, one line per
# second: "CPU_MS FAULTS RSS_KB"; the first $3 seconds are left out.
sample_cost() {
  local seconds=$1 file=$2 settle=$3 tick i f t f0 t0 now
  tick=$(getconf CLK_TCK)
  : >"$file"
  read -r f0 t0 < <(faults_and_ticks "$pid")
  now=$(date +%s.%N)
  for ((i = 1; i <= seconds; ++i)); do
    now=$(echo "$now + 1" | bc)
    sleep "$(echo "$now - $(date +%s.%N)" | bc | sed 's/^-.*/0/')"
    read -r f t < <(faults_and_ticks "$pid")
    [ "$i" -gt "$settle" ] && echo "$(( (t - t0) * 1000 / tick )) $((f - f0)) $(rss_kb "$pid")" >>"$file"
    f0=$f; t0=$t
  done
}

# "mean (least to most)" of column $2 of file $1.
spread() {
  awk -v c="$2" 'NR == 1 { lo = hi = $c } { s += $c; if ($c < lo) lo = $c; if ($c > hi) hi = $c }
    END { if (NR) printf "%.1f (%d to %d)", s / NR, lo, hi; else printf "-" }' "$1"
}
column_max() { awk -v c="$2" '$c > m { m = $c } END { print m + 0 }' "$1"; }
column_mean() { awk -v c="$2" '{ s += $c } END { if (NR) printf "%.3f", s / NR; else print 0 }' "$1"; }

# One phase of measure_switch_cost: 8 clients of mode $1, client i with the
# argument i + $2, sampled into $3; sets fps.
cost_phase() {
  local frames i
  cpids=()
  for i in 0 1 2 3 4 5 6 7; do
    "$client" "$port" "$1" "$seconds" $((i + $2)) >>"$log" 2>&1 &
    cpids+=("$!"); pids+=("$!")
  done
  frames=$(refreshes)
  sample_cost "$seconds" "$3" "$settle"
  fps=$(per_second $(($(refreshes) - frames)) "$seconds")
  for c in "${cpids[@]}"; do wait "$c" 2>/dev/null || true; done
}

measure_switch_cost() {
  local seconds=${ZU_COST_SECONDS:-60} settle=${ZU_COST_SETTLE:-10} idle fps fixed_fps switch_fps hop_fps after log
  log=$work/cost.log
  : >"$log"
  start_program 640x480
  sleep 5
  idle=$(rss_kb "$pid")
  sample_cost 10 "$work/cost-idle.txt" 0
  cost_phase slow 0 "$work/cost-fixed.txt"
  fixed_fps=$fps
  sleep 5
  cost_phase switch 1 "$work/cost-switch.txt"
  switch_fps=$fps
  sleep 5
  cost_phase hop 1 "$work/cost-hop.txt"
  hop_fps=$fps
  sleep 3
  after=$(rss_kb "$pid")
  stop_program
  echo "== 8 clients at 640x480 reading 64 KiB/s: distinct fixed selections, then selections that change every 2-5 s; then 8 reading at full speed, asking anew every 0.1-0.3 s for 0 to 7 images and tracks or not; $seconds s each (per second after the first $settle s)"
  echo "   idle:      CPU $(spread "$work/cost-idle.txt" 1) ms/s, $(spread "$work/cost-idle.txt" 2) faults/s, RSS $(mib "$idle") MiB"
  echo "   fixed:     CPU $(spread "$work/cost-fixed.txt" 1) ms/s, $(spread "$work/cost-fixed.txt" 2) faults/s, RSS at most +$(mib $(($(column_max "$work/cost-fixed.txt" 3) - idle))) MiB over idle; $fixed_fps frames/s"
  echo "   switching: CPU $(spread "$work/cost-switch.txt" 1) ms/s, $(spread "$work/cost-switch.txt" 2) faults/s, RSS at most +$(mib $(($(column_max "$work/cost-switch.txt" 3) - idle))) MiB over idle; $switch_fps frames/s"
  echo "   switching over fixed: $(echo "scale=2; $(column_mean "$work/cost-switch.txt" 1) / $(column_mean "$work/cost-fixed.txt" 1)" | bc) times the CPU"
  echo "   full speed, anew every 0.1-0.3 s: CPU $(spread "$work/cost-hop.txt" 1) ms/s, $(spread "$work/cost-hop.txt" 2) faults/s, RSS at most +$(mib $(($(column_max "$work/cost-hop.txt" 3) - idle))) MiB over idle; $hop_fps frames/s"
  echo "   3 s after: $(mib "$after") MiB (+$(mib $((after - idle))) MiB over idle)"
  echo "   connected throughout: $(grep -c 'connected throughout' "$log" || true) of 24 clients"
  grep '^hop' "$log" | sed 's/^/   client: /' || true
}

case "${ZU_MEASURE:-}" in
fatal) measure_fatal; exit 0 ;;
kernel) measure_kernel; exit 0 ;;
orphans) measure_orphans; exit 0 ;;
paces) measure_paces; exit 0 ;;
rss) measure_rss same; measure_rss distinct; measure_rss switch; exit 0 ;;
rss-same) measure_rss same; exit 0 ;;
rss-distinct) measure_rss distinct; exit 0 ;;
rss-switch) measure_rss switch; exit 0 ;;
switch-cost) measure_switch_cost; exit 0 ;;
readers) measure_readers; exit 0 ;;
esac

echo "== resident size of MotionWarden -port, MB (largest over $seconds s of clients)"
printf '%-9s %8s %8s %8s %8s\n' size 0 1 2 7
for res in 320x240 640x480; do
  line=$(printf '%-9s' "$res")
  for n in 0 1 2 7; do
    start_program "$res"
    cpids=()
    for _ in $(seq 1 "$n"); do
      "$client" "$port" view "$seconds" >>"$work/clients.log" 2>&1 &
      cpids+=("$!"); pids+=("$!")
    done
    peak=0
    end=$((SECONDS + seconds))
    while [ $SECONDS -lt $end ]; do
      r=$(rss_kb "$pid")
      [ "$r" -gt "$peak" ] && peak=$r
      sleep 0.5
    done
    for c in "${cpids[@]}"; do wait "$c" 2>/dev/null || true; done
    stop_program
    line+=$(printf ' %8.1f' "$(echo "$peak / 1024" | bc -l)")
  done
  echo "$line"
done
grep -h "view:" "$work/clients.log" | grep -o '[0-9]* frames' | sort | uniq -c | sort -rn | head -3 |
  sed 's/^/   clients: /'

echo "== pings while seven dropped clients hold their sockets (320x240)"
start_program 320x240
"$client" "$port" ping "$seconds" >"$work/ping.log" 2>&1 &
ping_pid=$!; pids+=("$ping_pid")
sleep 2
for _ in 1 2 3 4 5 6 7; do
  "$client" "$port" bad $((seconds - 4)) >/dev/null 2>&1 &
  pids+=("$!")
done
wait "$ping_pid" 2>/dev/null || true
cat "$work/ping.log"
stop_program

echo "== a listening, a one-ping and a frame client, 35 s (320x240; times in s since each connected)"
start_program 320x240
cpids=()
for mode in listen oneping view; do
  "$client" "$port" "$mode" 35 >"$work/$mode.log" 2>&1 &
  cpids+=("$!"); pids+=("$!")
done
for c in "${cpids[@]}"; do wait "$c" 2>/dev/null || true; done
cat "$work/listen.log" "$work/oneping.log" "$work/view.log"
stop_program

echo "== eight quiet clients (four silent, four one-ping) hold the slots for 12 s; then newcomers"
start_program 320x240
cpids=()
for mode in listen oneping listen oneping listen oneping listen oneping; do
  "$client" "$port" "$mode" 20 >>"$work/held.log" 2>&1 &
  cpids+=("$!"); pids+=("$!")
  sleep 0.2
done
sleep 12
for _ in 1 2; do
  "$client" "$port" listen 4 >>"$work/newcomers.log" 2>&1 &
  cpids+=("$!"); pids+=("$!")
  sleep 0.5
done
for c in "${cpids[@]}"; do wait "$c" 2>/dev/null || true; done
sed 's/^/   newcomer /' "$work/newcomers.log"
sed 's/^/   held /' "$work/held.log"
grep -h "gave way" "$work/program.log" | sed 's/^/   log: /' || true
stop_program

# Eight clients of one mode hold the slots for 12 s; then newcomers that
# only listen, one after the other.
hold_slots() {  # mode newcomers
  local log=$work/held-$1.log
  start_program 320x240
  cpids=()
  for _ in 1 2 3 4 5 6 7 8; do
    "$client" "$port" "$1" 16 >>"$log" 2>&1 &
    cpids+=("$!"); pids+=("$!")
    sleep 0.2
  done
  sleep 12
  for _ in $(seq 1 "$2"); do
    "$client" "$port" listen 3 2>&1 | sed 's/^/   newcomer /'
  done
  for c in "${cpids[@]}"; do wait "$c" 2>/dev/null || true; done
  sed 's/^/   held /' "$log"
  stop_program
}

echo "== eight frame clients hold the slots for 12 s; then a newcomer"
hold_slots view 1

echo "== eight pinging clients hold the slots for 12 s; then newcomers"
hold_slots ping 2

echo "== frame gaps over $seconds s, at 5, 10 and 0 frames per second from the 10 fps clip (320x240)"
start_program 320x240
for fps in 5 5 5 10 10 0; do
  "$client" "$port" gaps "$seconds" "$fps" | sed 's/^/   /'
done
stop_program

echo "== greeting of newcomers while a peer connects and closes in a loop (320x240)"
start_program 320x240
"$client" "$port" churn 25 >"$work/churn.log" 2>&1 &
churn_pid=$!; pids+=("$churn_pid")
sleep 3
"$client" "$port" listen 18 2>&1 | sed 's/^/   newcomer /'
wait "$churn_pid" 2>/dev/null || true
sed 's/^/   /' "$work/churn.log"
stop_program

echo "== the port closed on reload (SIGUSR1), five times, with one frame client (320x240)"
start_program 320x240
"$client" "$port" view 30 >/dev/null 2>&1 &
pids+=("$!")
sleep 2
for _ in 1 2 3 4 5; do
  python3 - "$port" "$pid" <<'PY'
import os, signal, sys, time
port, pid = int(sys.argv[1]), int(sys.argv[2])
suffix = ':%04X' % port
def listening():
    with open('/proc/net/tcp') as f:
        return any(p[1].endswith(suffix) and p[3] == '0A' for p in (l.split() for l in f.readlines()[1:]))
start = time.monotonic()
os.kill(pid, signal.SIGUSR1)
closed = None
while time.monotonic() - start < 10:
    if not listening():
        closed = closed or time.monotonic() - start
    elif closed is not None:
        opened = time.monotonic() - start
        print('   closed from %.3f to %.3f s after the signal: %.0f ms' % (closed, opened, 1000 * (opened - closed)))
        break
else:
    print('   the port was not seen closed within 10 s (closed for less than one look)')
PY
  sleep 2
done
stop_program

measure_rss same
measure_rss distinct
measure_rss switch
