#!/usr/bin/env bash
# Fails when the code's layers are crossed: an include that points up a
# layer, SDL outside the SDL host, or the host table used outside the
# platform and its hosts.
#   tools/check_layers.sh [PROJECT_DIR]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

# Each folder, and the folders it may include from (its own always).
declare -A may=(
  [os]=""
  [platform]="os"
  [hosts/common]="os platform"
  [hosts/sdl]="os platform hosts/common"
  [hosts/web]="os platform hosts/common"
  [assets]="os platform"
  [sound]="os platform"
  [state]="os platform"
  [present]="os platform assets state"
  [rules]="os platform assets sound state present"
  [run]="os platform assets sound state present rules"
  [player]="os platform hosts/common hosts/sdl assets sound state present rules run"
  [web]="os platform hosts/common hosts/web assets sound state present rules run"
  [app]="os platform hosts/common hosts/sdl assets sound state present rules run player"
  [tools/zdtool]="os platform assets sound state present rules run"
)
# The game itself sees only the platform's public header.
declare -A platformHeaders=(
  [assets]="platform/platform.h" [sound]="platform/platform.h" [state]="platform/platform.h"
  [present]="platform/platform.h" [rules]="platform/platform.h"
)

faults=0
say() { echo "$*"; faults=$((faults + 1)); }

for folder in "${!may[@]}"; do
  [[ -d $folder ]] || continue
  allowed=" $folder ${may[$folder]} "
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")
    dir=$(dirname "$target")
    [[ $allowed == *" $dir "* ]] || say "$file:$line: includes $target, which is not below $folder"
    if [[ -n ${platformHeaders[$folder]:-} && $dir == platform && $target != "${platformHeaders[$folder]}" ]]; then
      say "$file:$line: includes $target; the game reaches the platform only through platform/platform.h"
    fi
    # Headers of a host room are that room's own.
    if [[ $dir == hosts/sdl && $target != hosts/sdl/sdl_host.h && $folder != hosts/sdl ]]; then
      say "$file:$line: includes $target, a header of the SDL host's own"
    fi
  done < <(grep -s -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -r --include='*.h' --include='*.cpp' "$folder" |
           grep -v -E "^$folder/[^/]+/[^:]*:")  # a subfolder is a layer of its own
done

# SDL belongs to the SDL host; benchmarks and the host's own tests may use it.
while IFS= read -r hit; do
  say "$hit: SDL outside the SDL host"
done < <(grep -s -n -E '#[[:space:]]*include[[:space:]]*[<"]SDL|\bSDL_[A-Za-z]+\(' -r --include='*.h' --include='*.cpp' \
           platform hosts assets sound state present rules run player app tools/zdtool | grep -v '^hosts/sdl/')

# The host table is the platform's: the game and the app mark moments and
# call operations through platform.h.
while IFS= read -r hit; do
  say "$hit: the host table used outside the platform and its hosts"
done < <(grep -s -n -E '\bhost\.(now|wait_until|tone_queued|silence|wait_key_down|level_loaded|title_shown|frame_begin|frame_end|program_ending)\b' -r --include='*.h' --include='*.cpp' assets sound state present rules run player app tools/zdtool)

# The system's own headers belong to the OS room. Tests and benchmarks may
# use them; the files listed wait for their owners to move onto os/os.h.
posixHeaders='(unistd|fcntl|sys/[a-z_]+|signal|termios|poll|dlfcn|dirent|pwd|grp)\.h|csignal'
waiting='^(platform/machine\.cpp|tools/zdtool/solve\.cpp):'
while IFS= read -r hit; do
  say "$hit: the system's own outside os/"
done < <(grep -s -n -E "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($posixHeaders)>|\b(PATH_MAX|NAME_MAX)\b" -r \
           --include='*.h' --include='*.cpp' platform hosts assets sound state present rules run player app web tools |
         grep -v -E "$waiting")

if ((faults)); then
  echo "layers: $faults fault(s)"
  exit 1
fi
echo "layers: every include points down"
