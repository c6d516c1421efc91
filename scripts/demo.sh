#!/usr/bin/env bash
# Runs MotionWarden on the camera kit stand-in, fed with the recorded highway
# clip in real time, and shows its log and its alarms as they come. It ends
# when the clip ends (the kit then stops the program with SIGTERM).
#
#   bash scripts/demo.sh               # ../shared/data/highway.y4m
#   bash scripts/demo.sh other.y4m     # any 4:2:0 YUV4MPEG2 clip
#   bash scripts/demo.sh --synthetic   # the kit's synthetic scene
#   bash scripts/demo.sh --fresh ...   # start again from the demo's own settings
#
# It builds in out/demo. The first run makes the program's home,
# out/demo-home/MotionWarden, with the demo's settings in
# html/settings_xml.txt; later runs keep that file as the user left it.
# Without the default clip it says so and runs the synthetic scene; a clip
# given by name must exist. ZU_JOBS caps the build's parallel jobs.
set -euo pipefail

usage() {
  echo "usage: bash scripts/demo.sh [--fresh] [--synthetic | CLIP.y4m]"
}

fresh=0
source_kind=default
clip=
for arg in "$@"; do
  case $arg in
    -h|--help) usage; exit 0 ;;
    --fresh) fresh=1 ;;
    --synthetic)
      [ "$source_kind" = default ] || { usage >&2; exit 2; }
      source_kind=synthetic ;;
    -*) usage >&2; exit 2 ;;
    *)
      [ "$source_kind" = default ] || { usage >&2; exit 2; }
      source_kind=given
      clip=$arg ;;
  esac
done
# A clip asked for by name is never silently replaced by the synthetic scene.
if [ "$source_kind" = given ]; then
  if [ ! -f "$clip" ]; then
    echo "demo: no clip at $clip" >&2
    exit 1
  fi
  clip=$(cd "$(dirname "$clip")" && pwd)/$(basename "$clip")
fi

cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/out-folders.sh
if [ "$source_kind" = default ]; then
  clip=$root/../shared/data/highway.y4m
fi

bash scripts/install-deps.sh --native
configure_out demo "${CC:-cc}" "${CXX:-c++}" -DCMAKE_BUILD_TYPE=Release -DZU_BUILD_TESTS=OFF
cmake --build "$out/demo" -j "${ZU_JOBS:-$(nproc)}" --target MotionWarden

# The program's home: html/ with the settings, and the kit's event folder
# beside it (never in html/, where names with "bin" count as models).
demo=$out/demo-home
html=$demo/MotionWarden/html
settings=$html/settings_xml.txt
polygon() {
  printf '<polygon><point><x>%s</x><y>%s</y></point><point><x>%s</x><y>%s</y></point>' "$1" "$2" "$3" "$2"
  printf '<point><x>%s</x><y>%s</y></point><point><x>%s</x><y>%s</y></point></polygon>' "$3" "$4" "$1" "$4"
}
# Alarms for objects that start moving on the near carriageway, at most one
# per 5 s.
demo_settings() {
  cat <<EOF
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
}

if [ "$fresh" = 1 ]; then
  rm -rf "$demo"
fi
if [ ! -d "$html" ]; then
  mkdir -p "$html"
  demo_settings >"$settings"
  echo "=== new home with the demo's settings: $settings (edit it; the next run keeps it)"
elif [ ! -s "$settings" ]; then
  echo "=== home kept, without settings: MotionWarden reads its defaults"
  echo "    (bash scripts/demo.sh --fresh starts again from the demo's own settings)"
elif [ "$(demo_settings)" = "$(cat "$settings")" ]; then
  echo "=== home kept, with the demo's settings: $settings"
else
  echo "=== home kept, with the settings you left there: $settings"
  echo "    (bash scripts/demo.sh --fresh starts again from the demo's own settings)"
fi
# The defaults come with the program, as an install puts them: the program
# reads them when settings_xml.txt is missing or empty.
cp apps/MotionWarden/default_settings_xml.txt "$html/"
# What an earlier run left behind is not this run's outcome.
rm -rf "$demo/events" "$html/event_time.json"
mkdir -p "$demo/events"

export CS_APP_HOME=$demo/MotionWarden
export CSDK_SIM_EVENT_DIR=$demo/events
unset CSDK_SIM_SOURCE
case $source_kind in
  synthetic)
    echo "=== MotionWarden on the kit's synthetic scene" ;;
  default)
    if [ -f "$clip" ]; then
      export CSDK_SIM_SOURCE=$clip
      echo "=== MotionWarden on $clip (real time; the first alarm comes within 5 s)"
    else
      echo "=== the default clip $clip is not there: running the kit's synthetic scene instead"
    fi ;;
  given)
    export CSDK_SIM_SOURCE=$clip
    echo "=== MotionWarden on $clip (real time)" ;;
esac
echo "=== home $CS_APP_HOME; the kit writes each alarm's payload to $CSDK_SIM_EVENT_DIR"

# The kit has written an alarm's payload file before the program logs it.
set +e
"$out/demo/apps/MotionWarden/MotionWarden" | while IFS= read -r line; do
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
