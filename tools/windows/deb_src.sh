#!/usr/bin/env bash
# Makes source packages of the system's own distribution reachable: when
# apt knows no source entries, writes deb-src twins of the enabled binary
# entries for this release's suites, copied from the machine's own package
# sources (one-line and deb822 files alike), then updates the lists.
set -euo pipefail
apt-cache showsrc "${1:-libsdl2}" 2>/dev/null | grep -q '^Package:' && exit 0

. /etc/os-release
release=${VERSION_CODENAME:?no release name in /etc/os-release}
dir=/etc/apt/sources.list.d
out_list=$dir/zeltrona-deb-src.list
out_sources=$dir/zeltrona-deb-src.sources
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

lists=()
[[ -f /etc/apt/sources.list ]] && lists+=(/etc/apt/sources.list)
for f in "$dir"/*.list; do [[ -f $f && $f != "$out_list" ]] && lists+=("$f"); done
sources=()
for f in "$dir"/*.sources; do [[ -f $f && $f != "$out_sources" ]] && sources+=("$f"); done

# One-line form: "deb [options] URI SUITE COMPONENTS...".
one_line=""
if ((${#lists[@]})); then
  one_line=$(awk -v rel="$release" '
    $1 == "deb" {
      i = 2
      if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
      suite = $(i + 1)
      if (suite == rel || index(suite, rel "-") == 1) { $1 = "deb-src"; print }
    }' "${lists[@]}")
fi

# deb822 form: stanzas of "Field: value" lines, "Types: deb deb-src".
stanzas=""
if ((${#sources[@]})); then
  stanzas=$(awk -v rel="$release" '
    function flush() {
      if (n && deb && enabled && ours) {
        for (j = 1; j <= n; j++) print (lines[j] ~ /^Types:/ ? "Types: deb-src" : lines[j])
        print ""
      }
      n = 0; deb = 0; enabled = 1; ours = 0
    }
    BEGIN { flush() }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    {
      lines[++n] = $0
      if ($1 == "Types:") for (k = 2; k <= NF; k++) if ($k == "deb") deb = 1
      if ($1 == "Enabled:" && tolower($2) == "no") enabled = 0
      if ($1 == "Suites:") for (k = 2; k <= NF; k++) if ($k == rel || index($k, rel "-") == 1) ours = 1
    }
    END { flush() }' "${sources[@]}")
fi

[[ -n $one_line || -n $stanzas ]] || { echo "no package sources for $release to derive source entries from" >&2; exit 1; }
echo "enabling source packages for $release"
[[ -z $one_line ]] || printf '%s\n' "$one_line" | "${sudo[@]}" tee "$out_list" >/dev/null
[[ -z $stanzas ]] || printf '%s\n' "$stanzas" | "${sudo[@]}" tee "$out_sources" >/dev/null
"${sudo[@]}" apt-get update -qq
