#!/usr/bin/env bash
# Runs MotionWarden on the camera kit stand-in, fed with the recorded highway
# clip in real time, and shows its log and its alarms as they come. It ends
# when the clip ends (the kit then stops the program with SIGTERM).
#
#   bash scripts/demo.sh              # ../shared/data/highway.y4m
#   bash scripts/demo.sh other.y4m    # any 4:2:0 YUV4MPEG2 clip
#
# Without the clip it says so and runs the kit's synthetic scene instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

clip=${1:-$root/../shared/data/highway.y4m}

bash scripts/install-deps.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DZU_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" --target MotionWarden

# A fresh home for the program: html/ with the settings, and the kit's event
# folder beside it (never in html/, where names with "bin" count as models).
demo=$root/build/demo-home
rm -rf "$demo"
mkdir -p "$demo/MotionWarden/html" "$demo/events"
polygon() {
  printf '<polygon><point><x>%s</x><y>%s</y></point><point><x>%s</x><y>%s</y></point>' "$1" "$2" "$3" "$2"
  printf '<point><x>%s</x><y>%s</y></point><point><x>%s</x><y>%s</y></point></polygon>' "$3" "$4" "$1" "$4"
}
# Alarms for objects that start moving on the near carriageway, at most one
# per 5 s.
cat >"$demo/MotionWarden/html/settings_xml.txt" <<EOF
<Settings>
  <zones>$(polygon 0.45 0.45 0.95 0.95)</zones>
  <zone_type>inclusion</zone_type>
  <video_resolution>320x240</video_resolution>
  <min_width>5</min_width>
  <min_height>11</min_height>
  <max_width>100</max_width>
  <max_height>100</max_height>
  <min_distance>5</min_distance>
  <min_age>0</min_age>
  <min_age_unit>seconds</min_age_unit>
  <alarm_interval>5</alarm_interval>
  <alarm_interval_unit>seconds</alarm_interval_unit>
  <sensitivity>50</sensitivity>
  <light_sensitivity>50</light_sensitivity>
</Settings>
EOF

export CS_APP_HOME=$demo/MotionWarden
export CSDK_SIM_EVENT_DIR=$demo/events
unset CSDK_SIM_SOURCE
if [ -f "$clip" ]; then
  export CSDK_SIM_SOURCE=$clip
  echo "=== MotionWarden on $clip (real time; the first alarm comes within 5 s)"
else
  echo "=== no clip at $clip: running the kit's synthetic scene instead"
fi
echo "=== home $CS_APP_HOME; the kit writes each alarm's payload to $CSDK_SIM_EVENT_DIR"

# The kit has written an alarm's payload file before the program logs it.
set +e
build/demo/apps/MotionWarden/MotionWarden | while IFS= read -r line; do
  printf '%s\n' "$line"
  case $line in
    *"Sending Event "*)
      printf '    >>> ALARM: the kit received %s\n' "$(ls "$CSDK_SIM_EVENT_DIR" | tail -n 1)"
      ;;
  esac
done
status=$?
set -e
echo "=== MotionWarden ended with status $status after $(ls "$CSDK_SIM_EVENT_DIR" | wc -l) alarm(s)"
echo "=== html/event_time.json: $(cat "$CS_APP_HOME/html/event_time.json" 2>/dev/null || echo '(no alarm)')"
exit "$status"
