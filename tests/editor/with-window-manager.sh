#!/bin/sh
# Runs a program on the current X display with openbox managing its windows, as on a
# desktop: the program starts once the window manager has started up, and the window
# manager is ended after it. The program's exit status is the script's.
ready=$(mktemp -u)
openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do [ -e "$ready" ] && break; sleep 0.1; done
if [ ! -e "$ready" ]; then
  echo "openbox did not start" >&2
  kill "$wm" 2>/dev/null
  exit 1
fi
rm -f "$ready"
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
