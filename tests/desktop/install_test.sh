#!/usr/bin/env bash
# Installs the build into a prefix holding a space, as a user would with
# cmake --install, and checks what desktops and users rely on:
# every installed file is in the manifest, the desktop entry and metadata
# validate, the manual page renders and names every option of --help, the
# installed program started from an empty folder finds its data, and
# uninstall.cmake leaves the prefix as it was before, a second install too.
#   install_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
# Long enough that the manual page must wrap it, as a deep build folder does.
prefix="$work/a prefix/in a folder with a long name/inside another folder/of a deep tree"
id=io.github.zeltrona.Zeltrona
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/empty"
# What the prefix held before: a folder others share, one empty, and a file of another program.
mkdir -p "$prefix/share/applications" "$prefix/share/icons/hicolor/48x48/apps" "$prefix/bin"
echo other >"$prefix/share/icons/hicolor/48x48/apps/other.png"
find "$work/a prefix" | sort >"$work/before"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

# The manifest names every file the install wrote, and nothing else.
(cd "$prefix" && find . -type f ! -name other.png | sed "s|^\.|$prefix|" | sort) >"$work/found"
grep -F "$prefix/" "$build/install_manifest.txt" | sort >"$work/listed"
diff "$work/listed" "$work/found" || fail "install_manifest.txt and the installed files differ"

desktop="$prefix/share/applications/$id.desktop"
grep -qxF "Exec=\"$prefix/bin/zeltrona\"" "$desktop" || fail "Exec= is not the quoted program: $(grep ^Exec "$desktop")"
# The shell ties the window to its entry by the window's class, the application id.
grep -qxF "StartupWMClass=$id" "$desktop" || fail "StartupWMClass= is not $id: $(grep ^StartupWMClass "$desktop")"
for size in 16 32 48 64 128 256 512; do
  [[ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" ]] || fail "no ${size}px icon"
done

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
  echo "desktop-file-validate not installed: not run"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "appstreamcli validate"; }
else
  echo "appstreamcli not installed: not run"
fi

if command -v man >/dev/null; then
  page="$prefix/share/man/man6/zeltrona.6"
  MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err" | col -b >"$work/man.txt"
  # A folder name wider than the page cannot be broken: that is the prefix's, not the page's.
  grep -v "can't break line" "$work/man.err" >"$work/man.faults" || true
  [[ ! -s "$work/man.faults" ]] || { cat "$work/man.faults"; fail "the manual page has roff warnings"; }
  # A long prefix may wrap after a slash, so compare without white space.
  tr -d ' \t\n' <"$work/man.txt" | grep -qF "$(tr -d ' ' <<<"$prefix")/share/zeltrona" ||
    fail "the manual page does not name the installed data"
  for option in $("$prefix/bin/zeltrona" --help | grep -oE '^ +--[a-z-]+' | tr -d ' '); do
    grep -qE -- "^ +$option( |$)" "$work/man.txt" || fail "the manual page lacks $option"
  done
  # Every key --help lists is in KEYS, what it does right after it.
  flat=$(tr -d ' \t\n' <"$work/man.txt")
  "$prefix/bin/zeltrona" --help | sed -n '/^Keys in the window/,/^Exit status:/{/^  /p}' >"$work/keys"
  [[ -s "$work/keys" ]] || fail "--help lists no keys"
  while IFS= read -r line; do
    grep -qiF -- "$(tr -d ' ' <<<"$line")" <<<"$flat" || fail "the manual page lacks the key line: $line"
  done <"$work/keys"
else
  echo "man not installed: not run"
fi

# --help names the settings file the program reads.
XDG_CONFIG_HOME="$work/my config" "$prefix/bin/zeltrona" --help |
  grep -qF -- "(default $work/my config/zeltrona/zeltrona.ini)" || fail "--help does not name \$XDG_CONFIG_HOME's settings"

# Started from a folder without a level, the program plays the installed one.
(cd "$work/empty" && "$prefix/bin/zeltrona" --headless --frames 50 --trace "$work/trace.jsonl") ||
  fail "the installed program did not run on its installed data"
[[ $(wc -l <"$work/trace.jsonl") -gt 50 ]] || fail "the installed program's trace is short"
# The Tiled extension runs the installed zdtool, which reads the installed level.
js="$prefix/share/zeltrona/tiled/zeltrona.js"
grep -qxF "const zdtool = \"$prefix/libexec/zeltrona/zdtool\";" "$js" || fail "the Tiled extension names $(grep '^const zdtool' "$js")"
XDG_CACHE_HOME="$work/cache" "$prefix/libexec/zeltrona/zdtool" tiled open "$prefix/share/zeltrona" | grep -q '^objects' ||
  fail "the installed zdtool does not open the installed level for Tiled"

# Installed again over itself, then removed: the prefix is as it was, the
# shared folder, the empty one and the other program's file kept.
cmake --install "$build" --prefix "$prefix" >"$work/install-again.log"
cmake -P "$build/uninstall.cmake" >"$work/uninstall.log"
find "$work/a prefix" | sort >"$work/after"
diff "$work/before" "$work/after" || fail "uninstall.cmake did not leave the prefix as it was"
# Done once; again, it has nothing to remove and says so.
! cmake -P "$build/uninstall.cmake" 2>"$work/uninstall-again.log" || fail "uninstall.cmake ran twice"
grep -q "nothing to remove" "$work/uninstall-again.log" || fail "uninstall.cmake again: $(cat "$work/uninstall-again.log")"
echo "install into \"$prefix\" and its removal: all checks passed"
