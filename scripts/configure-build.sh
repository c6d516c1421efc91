#!/usr/bin/env bash
# Configures a build folder (Ninja) for a command that must know what the
# folder builds, such as the test command:
#
#   bash scripts/configure-build.sh SOURCE BUILD CC CXX [-DNAME=value...]
#
# A folder's cache keeps every option it was ever given, so the caller states
# each option it relies on. The compilers (CC and CXX, or those of a
# -DCMAKE_TOOLCHAIN_FILE, which CC and CXX then name), the toolchain file, the
# generator and the source folder are fixed when a folder is first configured
# and a later configure keeps them without a word: a folder made with others
# is removed, saying so, and configured afresh.
set -euo pipefail
if [ $# -lt 4 ]; then
  echo "usage: $0 SOURCE BUILD CC CXX [cmake option...]" >&2
  exit 2
fi
source=$(cd "$1" && pwd -P)
build=$2
cc=$3
cxx=$4
shift 4
toolchain=
for option in "$@"; do
  case $option in -DCMAKE_TOOLCHAIN_FILE=*) toolchain=${option#*=} ;; esac
done

# The file a compiler's name runs, so that c++ and g++ compare equal where
# they are one compiler.
program() {
  local path
  path=$(command -v "$1") && realpath "$path" || echo "$1"
}

# What in the folder differs from what is asked; empty when nothing does.
differs() {
  local cache=$build/CMakeCache.txt
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
  [ "$(cached CMAKE_HOME_DIRECTORY)" = "$source" ] || echo "source folder $(cached CMAKE_HOME_DIRECTORY)"
  [ "$(cached CMAKE_GENERATOR)" = Ninja ] || echo "generator $(cached CMAKE_GENERATOR)"
  local toolchain_was
  toolchain_was=$(cached CMAKE_TOOLCHAIN_FILE)
  [ "$toolchain_was" = "$toolchain" ] || echo "toolchain file ${toolchain_was:-(none)}"
  local recorded lang wanted
  for recorded in "$build"/CMakeFiles/*/CMakeCCompiler.cmake "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake; do
    [ -e "$recorded" ] || continue  # not configured that far yet
    case $recorded in *CXXCompiler.cmake) lang=CXX wanted=$cxx ;; *) lang=C wanted=$cc ;; esac
    local used
    used=$(sed -n "s/^set(CMAKE_${lang}_COMPILER \"\\(.*\\)\")\$/\\1/p" "$recorded")
    [ "$(program "$used")" = "$(program "$wanted")" ] || echo "compiler $used"
  done
}

if [ -f "$build/CMakeCache.txt" ]; then
  mapfile -t found < <(differs | sort -u)
  if [ ${#found[@]} -gt 0 ]; then
    why=$(printf '%s; ' "${found[@]}")
    echo "$build was configured otherwise (${why%; }): removing it to configure it afresh"
    rm -rf "$build"
  fi
fi
CC=$cc CXX=$cxx cmake -S "$source" -B "$build" -G Ninja "$@" >/dev/null
