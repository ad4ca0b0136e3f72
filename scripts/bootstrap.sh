#!/usr/bin/env bash
# Installs, on a Debian machine as root, every package the build and tests need; only what is missing.
set -euo pipefail
packages=(g++ cmake ninja-build ccache pkg-config make
          libsystemc-dev libpugixml-dev zlib1g-dev libmbedtls-dev libsdl2-dev xvfb xauth
          libgtest-dev libgmock-dev libbenchmark-dev
          python3)  # the Ostrel client example and its test
packages+=(nlohmann-json3-dev)  # benchmark baseline only
packages+=(clang libclang-rt-14-dev)  # make fuzz: clang with libFuzzer
packages+=(libslirp-dev)  # user-mode networking of the host bridge
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
