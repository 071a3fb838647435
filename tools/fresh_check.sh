#!/usr/bin/env bash
# Runs the README's commands on a fresh Debian 12: makes a minimal bookworm
# root with mmdebstrap, clones this repository's HEAD into it and runs
# tools/run.sh, then tools/test.sh, in a chroot with /proc, /dev and a tmpfs
# /tmp. Needs root and mmdebstrap; takes half an hour or more.
#   fresh_check.sh [WORK_DIR]     (default: a new directory under /var/tmp)
# KEEP=1 keeps the root afterwards. Only committed work is checked.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS

[[ $(id -u) -eq 0 ]] || { echo "fresh_check: needs root (chroot, mounts)" >&2; exit 2; }
command -v mmdebstrap >/dev/null || { echo "fresh_check: needs mmdebstrap" >&2; exit 2; }

work=${1:-$(mktemp -d /var/tmp/fresh_check.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
root="$work/root"
log="$work/fresh_check.log"
head=$(git -C "$repo" rev-parse HEAD) || exit 2
[[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ]] ||
  echo "fresh_check: note: uncommitted changes are not part of the check (HEAD ${head:0:12})"

# Processes still running inside the root hold its mounts: end them first,
# then take every mount down, innermost first.
cleanup() {
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    case "$(readlink "$link" 2>/dev/null)" in "$root" | "$root"/*) kill -9 "$pid" 2>/dev/null ;; esac
  done
  sleep 0.5
  local mount
  for mount in $(findmnt -rn -o TARGET | grep -F "$root/" | sort -r); do
    umount "$mount" 2>/dev/null || umount -l "$mount"
  done
  if [[ -z "${KEEP:-}" && -d "$root" ]] && ! findmnt -rn -o TARGET | grep -qF "$root/"; then
    rm -rf "$root"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# This machine's apt sources for the Debian archive, as a fresh machine has
# them; third-party ones would need keys the new root does not have.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -s "$file" ]] && grep -qE '^[^#]*(URIs:|deb )[^#]*(debian\.org|/debian)' "$file" && sources+=("$file")
done
[[ ${#sources[@]} -gt 0 ]] || { echo "fresh_check: no Debian apt sources found in /etc/apt" >&2; exit 2; }

status=0 failed_at="" t_boot=0 t_run=0 t_test=0
timed() {
  local name=$1 start=$SECONDS
  shift
  echo "== fresh_check: $name" | tee -a "$log"
  "$@" 2>&1 | tee -a "$log"
  local rc=${PIPESTATUS[0]}
  printf -v "t_$name" '%d' $((SECONDS - start))
  if [[ $rc -ne 0 && $status -eq 0 ]]; then
    status=$rc
    failed_at=$name
  fi
  return "$rc"
}

bootstrap() {
  rm -rf "$root"
  mmdebstrap --variant=minbase --mode=root bookworm "$root" "${sources[@]}" || return 1
  git clone -q "$repo" "$root/root/project" && git -C "$root/root/project" checkout -q --detach "$head" || return 1
  # Certificate authorities this machine's owner added (a network that
  # inspects TLS, as npm's registry is reached here): a fresh machine on the
  # same network has them too. ca-certificates, which npm brings, trusts
  # them when it is installed.
  if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    mkdir -p "$root/usr/local/share/ca-certificates" &&
      cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/" || return 1
  fi
  mount -t proc proc "$root/proc" &&
    mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" &&
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
}

# The environment of a root shell on a machine without a display.
inside() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c 'cd /root/project && "$@"' bash "$@"
}

echo "fresh_check: Debian 12 root in $root, project at ${head:0:12}, log $log" | tee "$log"
if timed boot bootstrap && timed run inside tools/run.sh; then
  timed test inside tools/test.sh
fi

total=$((SECONDS - started))
if [[ $status -eq 0 ]]; then
  verdict="PASS"
else
  verdict="FAIL in ${failed_at} (exit $status)"
fi
echo "fresh_check: $verdict; bootstrap ${t_boot} s, run.sh ${t_run} s, test.sh ${t_test} s, total $((total / 60)) min $((total % 60)) s; commit ${head:0:12}; log $log" |
  tee -a "$log"
exit "$status"
