#!/bin/sh
# scripts/install-deps.sh killed while apt-get installs (SIGHUP to its process group as a closed
# terminal sends it, SIGINT, SIGTERM) leaves no /usr/sbin/policy-rc.d behind, nor does a run that
# ends normally. Runs in a mount namespace of its own over an empty /usr/sbin, so the machine's
# own policy-rc.d is neither seen nor touched; apt-get and dpkg-query are stand-ins on PATH that
# report every package missing and hold the install until killed.
#   sh install_deps_killed_test.sh SCRIPT      (exit 77: skipped)
set -eu
script=$(realpath "$1")
if [ "${2:-}" != inside ]; then
  if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a mount namespace"; exit 77; fi
  if ! unshare --mount true 2>/dev/null; then echo "skipped: no mount namespace here"; exit 77; fi
  exec unshare --mount sh "$0" "$script" inside
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sbin" "$work/bin"
mount --bind "$work/sbin" /usr/sbin
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
[ "\$1" = install ] || exit 0
[ -x /usr/sbin/policy-rc.d ] && touch "$work/held"
touch "$work/installing"
[ -e "$work/finish" ] && exit 0
exec sleep 60
STUB
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"

failed=0
run() {  # run SIGNAL|none
  rm -f "$work/installing" "$work/held" "$work/finish"
  [ "$1" = none ] && touch "$work/finish"
  # An asynchronous command of a non-interactive shell starts with SIGINT ignored; a terminal's
  # script does not.
  PATH="$work/bin:$PATH" env --default-signal=INT setsid sh "$script" >/dev/null 2>&1 &
  pid=$!
  i=0
  while [ ! -e "$work/installing" ]; do
    i=$((i + 1))
    [ $i -le 200 ] || { echo "FAIL ($1): apt-get install never started"; /bin/kill -s KILL -- "-$pid" 2>/dev/null; failed=1; return; }
    sleep 0.05
  done
  [ "$1" = none ] || /bin/kill -s "$1" -- "-$pid"
  wait "$pid" || true
  if [ ! -e "$work/held" ]; then echo "FAIL ($1): policy-rc.d was not in place during the install"; failed=1; fi
  if [ -e /usr/sbin/policy-rc.d ]; then echo "FAIL ($1): /usr/sbin/policy-rc.d left behind"; failed=1; rm -f /usr/sbin/policy-rc.d; fi
  echo "$1: checked"
}
for signal in none HUP INT TERM; do run "$signal"; done
exit $failed
