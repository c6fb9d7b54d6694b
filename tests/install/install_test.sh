#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses what was installed, as a sysop would: the
# tree holds the door, mkboard, the manual page and the sample configuration and nothing else; the
# manual page renders without warnings; and the installed door, with the installed sample as its
# configuration, serves a caller and the sysop on a board written by the installed mkboard.
#
#   install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake_command="$1"
build="$2"

work="$(mktemp -d)"
door_pid=""
cleanup() {
  if [ -n "$door_pid" ]; then kill "$door_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# A key sent to a door that has just ended is a failed write, reported, not a silent death.
trap '' PIPE

fail() {
  echo "install test: $*" >&2
  exit 1
}

prefix="$work/prefix"
if ! "$cmake_command" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install $build failed"
fi

# Exactly these files: nothing of the tests, benchmarks or fuzzers.
expected="bin/mkboard
bin/tallyscope
share/doc/tallyscope/README.md
share/doc/tallyscope/tallyscope.cfg.sample
share/man/man1/tallyscope.1"
installed="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
[ "$installed" = "$expected" ] ||
  fail "the installed files are not the expected ones:
$(diff <(echo "$expected") <(echo "$installed") || true)"
[ -x "$prefix/bin/tallyscope" ] && [ -x "$prefix/bin/mkboard" ] ||
  fail "bin/tallyscope and bin/mkboard are not both executable"

# The manual page, as man shows it (groff where man is missing); neither may warn.
page="$prefix/share/man/man1/tallyscope.1"
if command -v man >/dev/null 2>&1; then
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" >"$work/man.txt" 2>"$work/man.err" ||
    fail "man -l failed: $(cat "$work/man.err")"
elif command -v groff >/dev/null 2>&1; then
  LC_ALL=C.UTF-8 groff -man -Tutf8 "$page" >"$work/man.txt" 2>"$work/man.err" ||
    fail "groff failed: $(cat "$work/man.err")"
else
  fail "neither man nor groff is installed (scripts/test installs groff-base)"
fi
[ ! -s "$work/man.err" ] || fail "the manual page renders with warnings: $(cat "$work/man.err")"
for heading in NAME SYNOPSIS "CONFIGURATION FILE" ENVIRONMENT FILES "EXIT STATUS" DIAGNOSTICS; do
  grep -q "^$heading\$" "$work/man.txt" || fail "the manual page has no $heading section"
done
if command -v groff >/dev/null 2>&1; then
  LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>"$work/groff.err" || true
  [ ! -s "$work/groff.err" ] || fail "groff warns about the manual page: $(cat "$work/groff.err")"
fi

# A board from the installed mkboard, configured by the installed sample. Caller 4 is below the
# sample's Zippy level of 20; the sysop is above it.
for name in $(compgen -e); do
  case "$name" in TALLYSCOPE_* | PCBDOOR | PRODEBUG | CAPFILE) unset "$name" ;; esac
done
board="$work/board"
"$prefix/bin/mkboard" --caller 4 "$board" >"$work/mkboard.log" 2>&1 ||
  fail "mkboard failed: $(cat "$work/mkboard.log")"
cp "$prefix/share/doc/tallyscope/tallyscope.cfg.sample" "$board/PCB/TALLY.CNF"
export TALLYSCOPE="$prefix/bin/tallyscope"

# The board check passes the sample as it stands.
(cd "$board/PCB" && TALLYSCOPE_DRIVE_C="$board" TALLYSCOPE_COM1=stdio \
  "$TALLYSCOPE" --check 'C:\PCB\TALLY.CNF' 'C:\PCB') >"$work/check.out" 2>&1 ||
  fail "--check finds the installed sample board unfit: $(cat "$work/check.out")"
grep -q "^0 error(s), 0 warning(s): a caller can be served\$" "$work/check.out" ||
  fail "--check does not pass the installed sample board: $(cat "$work/check.out")"

screen="$work/caller.out"
seen=0
plain_since_mark() {
  tail -c "+$((seen + 1))" "$screen" | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'
}
door_running() {
  [ -r "/proc/$door_pid/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$door_pid/stat"
}
what_was_seen() {
  printf '\n--- the caller saw:\n%s\n--- standard error:\n%s\n' \
    "$(seen=0 plain_since_mark)" "$(cat "$work/caller.err")"
}
mark() { seen="$(stat -c %s "$screen")"; }
shown() {
  local text
  text="$(plain_since_mark)"
  grep -qF -- "$1" <<<"$text"
}
# Waits for the door to show TEXT after the last mark; a minute at most, so that a door that
# never shows it fails the test rather than hanging it.
wait_for() {
  local tries=0
  until shown "$1"; do
    door_running || shown "$1" || fail "the door ended before it showed \"$1\"$(what_was_seen)"
    tries=$((tries + 1))
    [ "$tries" -le 600 ] || fail "the door did not show \"$1\"$(what_was_seen)"
    sleep 0.1
  done
}
send() {
  mark
  printf '%b' "$1" >&3 || fail "the door did not take \"$1\"$(what_was_seen)"
}

# The caller on the line, at the keys of a FIFO: each key goes once its prompt is there, since the
# door drops what a caller typed before the port was open.
mkfifo "$work/keys"
TALLYSCOPE_CONSOLE=none "$board/run.sh" <"$work/keys" >"$screen" 2>"$work/caller.err" &
door_pid=$!
exec 3>"$work/keys"
wait_for "Your Command ROBERT ? "
shown "[P]rofile, [Y]our Stats, [E]xit." || fail "the caller's menu is not the one without Z$(what_was_seen)"
send P
wait_for "Enter the file name to profile or [Enter] to quit ("
send 'nosuch\r'
wait_for "File does not exist"  # refused by the index the sample names
wait_for "Your Command"
send P
wait_for "to quit ("
send 'dsz0131\r'
wait_for "Searching for DSZ0131.ZIP"  # the sample's default extension
wait_for "Number of hits: "
wait_for "Your Command"
send Q
wait_for "Flag DSZ0131.ZIP for download ROBERT? [Y/N]: "
send 'N\r'
wait_for "Your Command"
send E
exec 3>&-
rc=0
wait "$door_pid" || rc=$?
door_pid=""
[ "$rc" -eq 0 ] || fail "the caller's session ended with $rc$(what_was_seen)"
[ ! -s "$work/caller.err" ] || fail "the caller's session wrote to standard error$(what_was_seen)"
[ -f "$board/PCB/PCBSTUFF.KBD" ] && [ ! -s "$board/PCB/PCBSTUFF.KBD" ] ||
  fail "PCBSTUFF.KBD is not there and empty after a session that flagged nothing"

# The sysop at a stream console: the menu with Z, then the end of the keys ends the session.
rc=0
printf 'E' | TALLYSCOPE_CONSOLE=stream "$board/run.sh" LOCAL >"$work/local.out" \
  2>"$work/local.err" || rc=$?
local_screen="$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/local.out" | tr -d '\r')"
[ "$rc" -eq 0 ] || fail "the sysop's session ended with $rc: $(cat "$work/local.err")"
grep -qF "[P]rofile, [Y]our Stats, [Z]ippy scan, [E]xit." <<<"$local_screen" ||
  fail "the sysop's menu is not the one with Z: $local_screen"
grep -qF "Your Command SYSOP ? " <<<"$local_screen" ||
  fail "the sysop's session did not reach the prompt: $local_screen"
[ ! -s "$work/local.err" ] || fail "the sysop's session wrote to standard error: $(cat "$work/local.err")"
echo "install test: the installed tree works"
