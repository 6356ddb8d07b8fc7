#!/usr/bin/env bash
# Installs what a task needs on a Debian machine, when missing, and says
# what it does on standard error, as it goes:
#   tools/setup.sh run       building and running the programs: the
#                            compiler, CMake, the libraries' development
#                            packages and the fonts of the screens
#   tools/setup.sh package   that, and what making the Debian package needs
#   tools/setup.sh test      that, and what the tests and the benchmark need,
#                            the checks of the package included
# Off Debian (no dpkg-query or no apt-get), it names the packages, as
# Debian names them, and goes on: the machine may have what they hold.
set -euo pipefail

run=(cmake g++ pkg-config libcairo2-dev libsdl2-dev libfontconfig-dev libfreetype-dev
     fonts-morisawa-bizud-gothic fonts-liberation2 fonts-dejavu-core)
# dpkg-shlibdeps (dpkg-dev) finds the libraries the programs link, among
# the files that `file` tells are programs.
package=(dpkg-dev file)
test=(libgtest-dev libxtst-dev xvfb xauth desktop-file-utils lintian appstream acl)

usage() { echo "usage: tools/setup.sh run|package|test" >&2; exit 2; }
(($# == 1)) || usage
case "$1" in
  run) packages=("${run[@]}") ;;
  package) packages=("${run[@]}" "${package[@]}") ;;
  test) packages=("${run[@]}" "${package[@]}" "${test[@]}") ;;
  *) usage ;;
esac

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "cannot check or install packages here (no dpkg-query or apt-get): make sure the machine" \
       "has what these hold, as Debian names them:" >&2
  echo "  ${packages[*]}" >&2
  exit 0
fi

# One look-up for all of them: those the package database holds as installed.
declare -A installed=()
while read -r state name; do
  if [ "$state" = ii ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}" >&2
  fc-cache -f >/dev/null 2>&1 || true
fi
