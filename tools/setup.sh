#!/usr/bin/env bash
# Installs what building, running and testing need on a Debian machine,
# when missing. Says what it does on standard error, as it goes.
set -euo pipefail

packages=(cmake g++ pkg-config libcairo2-dev libsdl2-dev libfontconfig-dev libfreetype-dev
          libgtest-dev libxtst-dev xvfb xauth fonts-morisawa-bizud-gothic fonts-liberation2 fonts-dejavu-core
          desktop-file-utils dpkg-dev lintian appstream acl)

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
