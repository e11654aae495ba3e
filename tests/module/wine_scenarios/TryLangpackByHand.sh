#!/usr/bin/env bash
# Runs the commands of the README's "Trying a langpack in the game double" exactly as they
# stand there, in a scratch folder whose build/win32 is the Windows build, on a langpack that
# the editor's own save wrote (id 42, "Editorisch"), and checks what they print.
#   TryLangpackByHand.sh README WIN32_BUILD_DIR LANGPACK_TOOL WINE_PREFIX WORK
set -u -o pipefail
readme=$1 win32=$2 tool=$3 prefix=$4 work=$5
rm -rf "$work"
mkdir -p "$work/build"
ln -s "$win32" "$work/build/win32"
QT_QPA_PLATFORM=offscreen "$tool" editor "$work" || exit 1
mv "$work/Editor.ZVlang" "$work/MyLanguage.ZVlang"

# The first indented block after the heading.
commands=$(awk '/^### Trying a langpack in the game double/ { found = 1; next }
                found && /^    / { print substr($0, 5); block = 1; next }
                block { exit }' "$readme")
[ -n "$commands" ] || { echo "no commands under the heading in $readme" >&2; exit 1; }
printf 'the commands:\n%s\n' "$commands"

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
output=$(cd "$work" && bash -e -o pipefail -c "$commands" 2>/dev/null | tr -d '\r') || {
  echo "the commands failed" >&2
  exit 1
}
printf 'their output:\n%s\n' "$output"
status=0
for want in '^language 9 tag 42 at 0x[0-9A-F]+ name Editorisch$' '^choose 1$' \
            '^string Gr\\xfc\\xdfe\\x0azwei Zeilen$' '^res 1 Eigene Ressource$'; do
  grep -Eq "$want" <<<"$output" || { echo "not in the output: $want" >&2; status=1; }
done
exit $status
