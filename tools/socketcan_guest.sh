#!/usr/bin/env bash
# Runs one command inside a qemu guest with a real kernel CAN stack and hands back its
# output and exit code:
#   tools/socketcan_guest.sh [--timeout SECONDS] [--cache DIR] COMMAND [ARG...]
# The guest is Debian's kernel (linux-image-amd64) under qemu's software emulation. A small
# initramfs of our own (busybox-static and the virtio, 9p and CAN modules, and the plug
# queueing discipline that holds a transmit queue) mounts this
# machine's root read-only over 9p and switches into it, with tmpfs on /tmp, /run and the
# home folder. Two emulated SJA1000 controllers (kvaser_pci) on one qemu can-bus appear as
# can0 and can1, joined to each other; vcan and can-utils are there too. The command runs
# as root in the current folder; a writable 9p share under the cache folder carries its
# output and exit code out (and a case's wish for a busy host: while the file "busy" is in
# that share, two busy loops run on this machine). The cache folder (default
# build/socketcan-guest) keeps the initramfs between runs.
# Exit codes: the command's own; 124 the guest did not finish within the time limit;
# 125 the guest cannot be run here (the reason is printed).
set -uo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
limit=600
cache="$top/build/socketcan-guest"
while [ $# -gt 0 ]; do
  case "$1" in
    --timeout) limit="$2"; shift 2 ;;
    --cache) cache="$2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: tools/socketcan_guest.sh [--timeout SECONDS] [--cache DIR] COMMAND [ARG...]" >&2
  exit 2
fi

cannot() {
  echo "socketcan-guest: cannot run the guest: $*" >&2
  exit 125
}

qemu="$(command -v qemu-system-x86_64 || true)"
[ -n "$qemu" ] || cannot "qemu-system-x86_64 is missing (package qemu-system-x86, tools/test-packages.txt)"
busybox=""
for b in /bin/busybox /usr/bin/busybox; do
  if [ -x "$b" ] && ! ldd "$b" >/dev/null 2>&1; then busybox="$b"; break; fi
done
[ -n "$busybox" ] || cannot "no static busybox (package busybox-static)"
command -v cpio >/dev/null || cannot "cpio is missing (package cpio)"
kernel=""
for k in $(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V -r); do
  v="${k#/boot/vmlinuz-}"
  if [ -r "$k" ] && [ -f "/lib/modules/$v/modules.dep" ]; then kernel="$k"; kver="$v"; break; fi
done
[ -n "$kernel" ] || cannot "no readable kernel with its modules in /boot and /lib/modules (package linux-image-amd64)"
for tool in candump cansend; do
  command -v "$tool" >/dev/null || cannot "$tool is missing (package can-utils)"
done

mods="/lib/modules/$kver"
wanted=(virtio_pci 9pnet_virtio 9p can can-raw can-dev vcan sja1000 kvaser_pci sch_plug)

# The modules in load order: each one's dependencies (modules.dep) before it.
declare -A seen=()
order=()
add_module() { # path relative to $mods
  local rel="$1" dep
  [ -n "${seen[$rel]:-}" ] && return
  seen[$rel]=1
  for dep in $(grep -E "^${rel//./\\.}:" "$mods/modules.dep" | cut -d: -f2-); do
    add_module "$dep"
  done
  order+=("$rel")
}
for m in "${wanted[@]}"; do
  rel="$(grep -E "/${m}\.ko(\.[a-z]+)?:" "$mods/modules.dep" | head -1 | cut -d: -f1)"
  [ -n "$rel" ] || cannot "module $m is not in $mods"
  add_module "$rel"
done

mkdir -p "$cache" && cache="$(cd "$cache" && pwd)" || cannot "cannot make the cache folder $cache"
initrd="$cache/initrd-$kver.cpio"
stamp="$(printf '%s\n' "$kver" "${order[@]}" "$(stat -c %Y "$busybox")" "$(sha1sum "${BASH_SOURCE[0]}" | cut -c1-40)" | sha1sum | cut -c1-40)"
if [ ! -f "$initrd" ] || [ "$(cat "$initrd.stamp" 2>/dev/null)" != "$stamp" ]; then
  work="$(mktemp -d "$cache/initrd.XXXXXX")"
  mkdir -p "$work"/{bin,dev,proc,sys,newroot,mods}
  cp "$busybox" "$work/bin/busybox"
  i=0
  for rel in "${order[@]}"; do
    i=$((i + 1))
    name="$(printf '%02d-%s' "$i" "${rel##*/}")"
    case "$rel" in
      *.ko.xz) xz -dc "$mods/$rel" > "$work/mods/${name%.xz}" ;;
      *.ko.zst) zstd -qdc "$mods/$rel" > "$work/mods/${name%.zst}" ;;
      *) cp "$mods/$rel" "$work/mods/$name" ;;
    esac
  done
  cat > "$work/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox mkdir -p /sbin /usr/bin /usr/sbin
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
say() { echo "socketcan-guest: $*" > /dev/console; }
for m in /mods/*.ko; do
  insmod "$m" || say "insmod $m failed"
done
if ! mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 root /newroot; then
  say "cannot mount the shared root"
  echo o > /proc/sysrq-trigger
fi
for d in tmp run var/tmp root; do
  mount -t tmpfs -o mode=1777 tmpfs /newroot/$d || say "cannot mount tmpfs on /$d"
done
mkdir -p /newroot/tmp/kiv-guest-out
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 out /newroot/tmp/kiv-guest-out || say "cannot mount the output share"
mount --move /dev /newroot/dev
mount --move /proc /newroot/proc
mount --move /sys /newroot/sys
exec switch_root /newroot /bin/sh /tmp/kiv-guest-out/stage2.sh
EOF
  chmod +x "$work/init"
  (cd "$work" && find . | cpio -o -H newc --quiet > "$initrd.new") || cannot "cpio failed"
  mv "$initrd.new" "$initrd"
  echo "$stamp" > "$initrd.stamp"
  rm -rf "$work"
fi

# The guest has tmpfs on /tmp, /run, /var/tmp and /root: a checkout below one of them is
# shared on its own and mounted at its place.
hidden=""
for d in /tmp /run /var/tmp /root; do
  case "$PWD/" in
    "$d"/?*) rest="${PWD#"$d"/}"; hidden="$d/${rest%%/*}" ;;
  esac
done
work_share=()
[ -n "$hidden" ] && work_share=(-virtfs "local,path=$hidden,mount_tag=work,security_model=none,readonly=on,multidevs=remap")

out="$(mktemp -d "$cache/run.XXXXXX")" || cannot "cannot make a run folder in $cache"
trap 'rm -rf "$out"' EXIT
{
  echo '#!/bin/sh'
  echo 'mkdir -p /dev/pts /dev/shm /run/user/0 /tmp/home'
  echo 'mount -t devpts devpts /dev/pts 2>/dev/null; mount -t tmpfs tmpfs /dev/shm 2>/dev/null'
  echo 'ip link set lo up'
  echo 'export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin'
  echo 'export HOME=/tmp/home TMPDIR=/tmp XDG_RUNTIME_DIR=/run/user/0 LANG=C.UTF-8'
  echo 'export QT_QPA_PLATFORM=offscreen KIV_GUEST=1 KIV_GUEST_OUT=/tmp/kiv-guest-out'
  if [ -n "$hidden" ]; then
    printf 'mkdir -p %q && mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 work %q || echo 125 > /tmp/kiv-guest-out/rc\n' "$hidden" "$hidden"
  fi
  printf 'cd %q || exit 1\n' "$PWD"
  printf '%q ' "$@" 
  echo '> /tmp/kiv-guest-out/log 2>&1 < /dev/null'
  echo 'echo $? > /tmp/kiv-guest-out/rc.new && mv /tmp/kiv-guest-out/rc.new /tmp/kiv-guest-out/rc'
  echo 'sync'
  echo 'echo o > /proc/sysrq-trigger'
  echo 'sleep 10'
} > "$out/stage2.sh"
: > "$out/log"

echo "socketcan-guest: booting kernel $kver under qemu (software emulation), limit ${limit}s" >&2
start=$(date +%s)
timeout --kill-after=10 "$limit" "$qemu" \
  -machine pc -accel tcg -cpu max -smp 2 -m 2048 \
  -display none -monitor none -serial "file:$out/console.log" -no-reboot \
  -kernel "$kernel" -initrd "$initrd" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init" \
  -virtfs "local,path=/,mount_tag=root,security_model=none,readonly=on,multidevs=remap" \
  -virtfs "local,path=$out,mount_tag=out,security_model=none,multidevs=remap" \
  "${work_share[@]}" \
  -object can-bus,id=canbus0 \
  -device kvaser_pci,canbus=canbus0 \
  -device kvaser_pci,canbus=canbus0 \
  -nic none > "$out/qemu.log" 2>&1 &
qpid=$!
# A case may ask for a busy host: while the file "busy" is in the output share, two busy
# loops run beside the guest.
(
  loops=()
  while kill -0 $qpid 2>/dev/null; do
    if [ -f "$out/busy" ] && [ ${#loops[@]} -eq 0 ]; then
      for i in 1 2; do (while :; do :; done) & loops+=($!); done
    elif [ ! -f "$out/busy" ] && [ ${#loops[@]} -gt 0 ]; then
      kill "${loops[@]}" 2>/dev/null; loops=()
    fi
    sleep 0.2
  done
  [ ${#loops[@]} -gt 0 ] && kill "${loops[@]}" 2>/dev/null
) &
bpid=$!
tail -n +1 -F --pid=$qpid "$out/log" 2>/dev/null &
tpid=$!
wait $qpid
qrc=$?
wait $bpid 2>/dev/null
sleep 0.3
kill $tpid 2>/dev/null
wait $tpid 2>/dev/null
echo "socketcan-guest: guest ended after $(( $(date +%s) - start ))s" >&2
if [ -f "$out/rc" ]; then
  exit "$(cat "$out/rc")"
fi
if [ $qrc -eq 124 ] || [ $qrc -eq 137 ]; then
  echo "socketcan-guest: the guest did not finish within ${limit}s" >&2
  rc=124
else
  echo "socketcan-guest: the guest ended without the command's exit code (qemu exit $qrc)" >&2
  rc=125
fi
echo "--- qemu:" >&2; tail -n 20 "$out/qemu.log" >&2
echo "--- console:" >&2; tail -n 40 "$out/console.log" >&2
exit $rc
