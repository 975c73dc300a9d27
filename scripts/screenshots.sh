#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Pictures of the windows, taken under a virtual X server:
#   docs/screenshots/main.png             the main window
#   docs/screenshots/tool-menu.png        the main window with its Tool menu open
#   docs/screenshots/differentiation.png  微分ツール
#   docs/screenshots/integration.png      積分ツール
#   docs/screenshots/series.png           級数計算ツール
#
# Usage: scripts/screenshots.sh [build dir]   (default: build/; the program is
# brought up to date first)
# Needs Xvfb, xdotool and ImageMagick's import. There is no window manager,
# so the windows have no frame and open at the top-left corner: the script
# moves each tool window to a place of its own before taking its picture.
# It opens the tool windows through the menus and ends the program through
# File, 終了, and expects exit status 0.

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
program=$build/bin/morvanta
out=$root/docs/screenshots

# Configured the way test.sh configures build/, so that the two can share it;
# only the program itself is built.
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >&2
fi
cmake --build "$build" -j2 --target morvanta >&2
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
finish() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# Xvfb picks a free display and writes its number to the descriptor.
Xvfb -displayfd 3 -screen 0 1100x720x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "screenshots.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

# Waits for the one window with exactly this title and prints its id.
window() {
  timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1
}

"$program" >"$work/report" 2>"$work/failures" &
program_pid=$!
main=$(window Morvanta)
sleep 0.3

# Clicks a menu title on the main window's menu bar and picks its n-th
# entry with the keyboard (separators are skipped).
menu_title_x() { # the x of a menu title's centre, measured on the picture
  case $1 in file) echo 30 ;; tool) echo 85 ;; esac
}
pick() {
  xdotool mousemove --window "$main" "$(menu_title_x "$1")" 10 click 1
  sleep 0.3
  for _ in $(seq "$2"); do xdotool key Down; done
  xdotool key Return
  sleep 0.3
}

mkdir -p "$out"
import -window "$main" "$out/main.png"

xdotool mousemove --window "$main" "$(menu_title_x tool)" 10 click 1
sleep 0.4
eval "$(xdotool getwindowgeometry --shell "$main")"
import -window root -crop "${WIDTH}x${HEIGHT}+0+0" +repage "$out/tool-menu.png"
xdotool key Escape
sleep 0.2

shoot_tool() { # menu entry number, title, x, y, picture
  pick tool "$1"
  local id
  id=$(window "$2")
  xdotool windowmove "$id" "$3" "$4"
  sleep 0.3
  import -window "$id" "$out/$5.png"
}
shoot_tool 1 微分ツール 560 0 differentiation
shoot_tool 2 積分ツール 560 240 integration
shoot_tool 3 級数計算ツール 560 480 series

# File, 終了 with the three tool windows open.
pick file 2
status=0
wait "$program_pid" || status=$?
program_pid=
if [[ $status -ne 0 ]]; then
  echo "screenshots.sh: morvanta ended with status $status" >&2
  cat "$work/failures" >&2
  exit 1
fi
ls -1 "$out"/*.png
