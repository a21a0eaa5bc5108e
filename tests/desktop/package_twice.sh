#!/usr/bin/env bash
# Builds the Debian package twice, in two build folders of different names,
# and checks that the two are the same byte for byte; when they are not,
# names the files that differ. It takes two Release builds, so it is not part
# of ctest:
#   bash tests/desktop/package_twice.sh [WORK_DIR]     (default build-twice)
set -euo pipefail
cd "$(dirname "$0")/../.."
work=${1:-build-twice}
mkdir -p "$work"
for run in one two; do
  deb=$(bash tools/package.sh "$work/build-$run" | grep '\.deb$')
  mv "$deb" "$work/$run.deb"
done
if cmp -s "$work/one.deb" "$work/two.deb"; then
  echo "the package is reproducible: $(sha256sum <"$work/one.deb" | cut -d' ' -f1)"
  exit 0
fi
for run in one two; do
  rm -rf "$work/$run" && mkdir -p "$work/$run/control" "$work/$run/data"
  dpkg-deb --ctrl-tarfile "$work/$run.deb" | tar -x -C "$work/$run/control"
  dpkg-deb --fsys-tarfile "$work/$run.deb" | tar -x -C "$work/$run/data"
  dpkg-deb --fsys-tarfile "$work/$run.deb" | tar -tv --full-time >"$work/$run/list"
done
diff -r "$work/one" "$work/two" || true
echo "FAIL: two builds of the package differ" >&2
exit 1
