#!/usr/bin/env bash
# Fetches a Debian package of the i386 architecture that cannot be installed beside its amd64 build (it is
# not multiarch) and unpacks it into a directory of the build tree:
#   fetch-i386-peer.sh <package>=<version> <directory>
# apt-get download checks the file against the archive's signed indices. When the archive cannot be
# reached, this says so and leaves no unpacked tree (the tests that need it are skipped); the build goes on.
set -u
package=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir/download"
if ! (cd "$dir/download" && apt-get download -q "$package" >/dev/null 2>"$dir/download/error.txt"); then
  echo "fetch-i386-peer: could not download $package: $(cat "$dir/download/error.txt")" >&2
  exit 0
fi
deb=$(ls "$dir"/download/*.deb | head -n 1)
if ! dpkg-deb -x "$deb" "$dir/root"; then
  echo "fetch-i386-peer: could not unpack $deb" >&2
  rm -rf "$dir/root"
  exit 0
fi
touch "$dir/unpacked"
