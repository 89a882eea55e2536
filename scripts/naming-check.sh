#!/usr/bin/env bash
# The house's naming style over the client's own sources (.clang-tidy at the root): clang-tidy's
# readability-identifier-naming check on every translation unit of the client, parsed for the Windows target as the
# build compiles it (its compile_commands.json). Any finding fails. Usage: naming-check.sh <build folder> [root]
set -uo pipefail
BUILD=${1:?build folder}
ROOT=${2:-$(cd "$(dirname "$0")/.." && pwd)}
TIDY=$(command -v clang-tidy-14 || command -v clang-tidy) || { echo "clang-tidy is not installed"; exit 1; }
[ -f "$BUILD/compile_commands.json" ] || { echo "no $BUILD/compile_commands.json: configure the build first"; exit 1; }
# The target's own headers, as the cross compiler searches them: its C++ library and MinGW's C headers (clang
# keeps its own compiler headers).
EXTRA=(--extra-arg=--target=i686-w64-mingw32 --extra-arg=-nostdinc++ --extra-arg=-Wno-unknown-warning-option
       --extra-arg=-Wno-unused-command-line-argument)
while read -r dir; do
  case "$dir" in
    */include/c++*|*/i686-w64-mingw32/include) EXTRA+=("--extra-arg=-isystem$(realpath -m "$dir")") ;;
  esac
done < <(echo | i686-w64-mingw32-g++-posix -xc++ -E -v - 2>&1 | sed -n '/#include <...> search starts here:/,/End of search list./p')
# The client's translation units (the stand-in, the tests and the tools are not the client).
mapfile -t FILES < <(cd "$ROOT" && find base config engine browser ui skin gamewindow launch resources -maxdepth 1 \
  -name '*.cpp' | sort | sed "s|^|$ROOT/|")
[ ${#FILES[@]} -gt 0 ] || { echo "no client sources found under $ROOT"; exit 1; }
out=$(printf '%s\0' "${FILES[@]}" | xargs -0 -P "$(nproc)" -n 4 "$TIDY" -p "$BUILD" --quiet "--config-file=${LZG_TIDY_CONFIG:-$ROOT/.clang-tidy}" "${EXTRA[@]}" 2>&1)
rc=$?
findings=$(printf '%s\n' "$out" | grep -E 'warning:|error:' | sort -u)
if [ -n "$findings" ] || [ $rc -ne 0 ]; then
  printf '%s\n' "$out" | grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' | head -n "${LZG_NAMING_LINES:-200}"
  echo "naming check: $(printf '%s\n' "$findings" | grep -c . ) findings in the client's sources"
  exit 1
fi
echo "naming check: ${#FILES[@]} files, no findings"
