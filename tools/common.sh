# Shared by play.sh and test.sh: package installation and the CMake build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${ZELKORA_BUILD_DIR:-$ROOT/build}"
# ccache keys on paths relative to the checkout, so a clone in another folder reuses its objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

say() { printf '\033[1m==> %s\033[0m\n' "$*"; }

# Installs the packages listed in the given files that are not installed yet.
ensure_packages() {
  local wanted=() missing=() pkg
  for list in "$@"; do
    while read -r pkg; do
      [[ -z "$pkg" || "$pkg" == \#* ]] && continue
      wanted+=("$pkg")
    done <"$list"
  done
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  if ((${#missing[@]} == 0)); then
    say "All ${#wanted[@]} required Debian packages are installed"
    return
  fi
  say "Installing missing Debian packages: ${missing[*]}"
  local sudo=""
  ((EUID == 0)) || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_tree DIR [CMAKE_ARGS...]: configures DIR (once) and builds it.
build_tree() {
  local dir="$1" jobs
  shift
  jobs="$(nproc 2>/dev/null || echo 2)"
  if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    say "Configuring the build in $dir"
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  else
    say "Reusing the build folder $dir"
    cmake "$dir" "$@" >/dev/null
  fi
  say "Building $dir with $jobs jobs"
  cmake --build "$dir" -j "$jobs"
}
