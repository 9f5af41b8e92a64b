#!/usr/bin/env bash
# lwIP 2.1.3 from Debian's source package, unpacked into build/deps (never into the tree).
# A private apt configuration holds the deb-src entry, derived from the machine's own
# sources, so the machine's apt state is left as it was.
set -euo pipefail
cd "$(dirname "$0")/.."

version=2.1.3
orig=lwip_${version}+dfsg1.orig.tar.xz
sha256=0a8276d09fc4e97bbba2f953d74af2388fc2195ea156be9d7589e297a68fde24
deps=$PWD/build/deps
dest=$deps/lwip-$version

[ -f "$dest/src/core/tcp.c" ] && exit 0

if ! [ -f "$deps/download/$orig" ]; then
  apt_dir=$deps/apt
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$deps/download"
  # First stanza of the machine's Debian sources, turned into a source entry.
  awk 'NF == 0 { exit } { print }' /etc/apt/sources.list.d/debian.sources \
  | sed 's/^Types:.*/Types: deb-src/' > "$apt_dir/sources.list.d/lwip-src.sources"
  apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o APT::Sandbox::User=root)
  echo "kit: lwIP $version: reading Debian's source index (apt-get update, in build/deps/apt)" >&2
  apt-get "${apt_opts[@]}" update -qq >/dev/null
  echo "kit: lwIP $version: downloading its source package" >&2
  (cd "$deps/download" && apt-get "${apt_opts[@]}" source --download-only -qq lwip >/dev/null)
fi

echo "kit: lwIP $version: checking and unpacking $orig" >&2
echo "$sha256  $deps/download/$orig" | sha256sum --check --quiet
rm -rf "$dest.tmp" && mkdir -p "$dest.tmp"
tar -xJf "$deps/download/$orig" -C "$dest.tmp" --strip-components=1
mv "$dest.tmp" "$dest"
echo "kit: lwIP $version unpacked in build/deps" >&2
