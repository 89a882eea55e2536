#!/usr/bin/env bash
# The client on a real page, measured beside a native Linux DevTools client of the same Chromium on the same page:
# the demo game (tools/demo) animating at 1334 x 750. Prints each side's figures and a table of the two.
#   SECONDS_MEASURED (default 10): the seconds of frames counted on each side, after a 3 s warm-up.
#   CLICKS (default 20): clicks on the game's button, each timed to the changed frame on the screen.
set -uo pipefail
source "$(dirname "$0")/common.sh"
chromium=/usr/bin/chromium-headless-shell
[ -x "$chromium" ] || { echo "no Chromium: scripts/install-deps.sh installs it"; exit 1; }
measured="${SECONDS_MEASURED:-10}"
clicks="${CLICKS:-20}"
LZG_TARGETS="lzgmin standin bench_real_page" lzg_build || { echo "build failed"; exit 1; }
# The native reference: the stand-in's protocol client and libjpeg, compiled for this machine.
native="$BUILD/native/native_screencast"
mkdir -p "$BUILD/native"
if [ ! -x "$native" ] || [ "$ROOT/tools/native_screencast.cpp" -nt "$native" ] || [ "$ROOT/standin/devtools_client.cpp" -nt "$native" ]; then
  g++ -O2 -std=c++20 -I"$ROOT" "$ROOT/tools/native_screencast.cpp" "$ROOT/standin/devtools_client.cpp" \
    -o "$native" -ljpeg -lpthread || { echo "the native client did not build"; exit 1; }
fi
stop_all() {
  lzg_demo_stop
  lzg_cleanup
}
trap stop_all EXIT
lzg_demo_start || exit 1
lzg_display || exit 1
lzg_wine_start
export STANDIN_CHROMIUM="$chromium"

# The lamp of the demo game (#345, 160 px at the right top) is the probe of its first frame on both sides.
native_out=$("$native" "$chromium" "$LZG_DEMO_URL" 1334 750 "$measured" 1230 104 334455 "$clicks")
echo "native:  $native_out"
client_all=$(cd "$BUILD/bin" && wine ./bench_real_page.exe --url "$LZG_DEMO_URL" --seconds "$measured" --clicks "$clicks" | tr -d '\r')
echo "$client_all"
client_out=$(printf '%s\n' "$client_all" | grep '^client size=')
field() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p" | head -n 1; }
nf=$(field "$native_out" fps); cf=$(field "$client_out" fps)
np=$(field "$native_out" first_paint_ms); cp=$(field "$client_out" first_frame_ms)
[ -n "$nf" ] && [ -n "$cf" ] && [ -n "$np" ] && [ -n "$cp" ] || { echo "a side gave no figures"; exit 1; }
ratio() { python3 -c "print(f'{$1 / $2:.2f}x')"; }
echo
echo "| the demo game at 1334 x 750 | the client (game window) | native DevTools client | ratio | goal |"
echo "|---|---|---|---|---|"
echo "| frames a second on the screen / received | $cf | $nf | $(ratio "$cf" "$nf") | >= 0.9x |"
echo "| start to the game's first frame (ms) | $cp | $np | $(ratio "$cp" "$np") | <= 1.10x |"
echo "| a click to the first changed frame, median / p95 (ms) | $(field "$client_out" click_median_ms) / $(field "$client_out" click_p95_ms) | $(field "$native_out" click_median_ms) / $(field "$native_out" click_p95_ms) | | median < 50 |"
echo "| the client's processor while the game animates | $(field "$client_out" cpu_percent) % of a core | | | |"
echo "| the client's private memory while the game animates | $(field "$client_out" private_mib) MiB | | | |"
