#!/bin/sh
# The package's maintainer scripts (dist/debian) under a service manager: systemctl and
# deb-systemd-invoke are stand-ins on PATH that log what they are asked, one enabled line is
# loaded (vespermallow-recorder@line2), and /run/systemd/system exists in a mount namespace of the
# test's own. An upgrade reloads and restarts that line, a first install only reloads, a removal
# stops every line and reloads; without a service manager nothing is asked of systemctl.
#   sh maintainer_scripts_test.sh DIST_DEBIAN_FOLDER      (exit 77: skipped)
set -eu
scripts=$(realpath "$1")
if [ "${2:-}" != inside ]; then
  if [ "$(id -u)" != 0 ]; then echo "skipped: needs root for a mount namespace"; exit 77; fi
  if ! unshare --mount true 2>/dev/null; then echo "skipped: no mount namespace here"; exit 77; fi
  exec unshare --mount sh "$0" "$scripts" inside
fi

work=$(mktemp -d)
trap 'umount /run 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/bin"
log="$work/log"
for tool in deb-systemd-invoke adduser; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$log" >"$work/bin/$tool"
done
cat >"$work/bin/systemctl" <<STUB
#!/bin/sh
echo "systemctl \$*" >>"$log"
case "\$*" in *list-units*) echo "vespermallow-recorder@line2.service loaded active running Vespermallow call recorder, line line2" ;; esac
STUB
printf '#!/bin/sh\nexit 0\n' >"$work/bin/getent"
chmod +x "$work/bin/"*

failed=0
# expect SCRIPT ARGS... -- LINES: the script's calls, in order, must be exactly LINES.
expect() {
  script=$1
  shift
  args=""
  while [ "$1" != -- ]; do args="$args $1"; shift; done
  shift
  : >"$log"
  # shellcheck disable=SC2086
  PATH="$work/bin:$PATH" sh "$scripts/$script" $args || { echo "FAIL: $script$args exited $?"; failed=1; }
  got=$(grep -v '^adduser' "$log" || true)
  want=$(printf '%s\n' "$@")
  [ -n "$*" ] || want=""
  if [ "$got" != "$want" ]; then
    printf 'FAIL: %s%s\n  asked:\n%s\n  expected:\n%s\n' "$script" "$args" "$got" "$want"
    failed=1
  fi
}

# A /run of the namespace's own, with or without the service manager's folder.
mount -t tmpfs tmpfs /run
mkdir -p /run/systemd/system
expect postinst configure 0.9.0 -- \
  "systemctl --system daemon-reload" \
  "systemctl list-units --all --plain --no-legend --type=service vespermallow-recorder.service vespermallow-recorder@*.service" \
  "deb-systemd-invoke restart vespermallow-recorder@line2.service"
expect postinst configure -- "systemctl --system daemon-reload"
expect prerm upgrade 1.0.1 --
expect prerm remove -- "deb-systemd-invoke stop vespermallow-recorder.service vespermallow-recorder@*.service"
expect postrm remove -- "systemctl --system daemon-reload"
expect postrm upgrade 1.0.1 -- "systemctl --system daemon-reload"

# No service manager running (a container, a chroot): nothing to reload, start or stop.
umount /run
mount -t tmpfs tmpfs /run
expect postinst configure 0.9.0 --
expect prerm remove --
expect postrm purge --
[ $failed = 0 ] && echo "maintainer scripts: checked"
exit $failed
