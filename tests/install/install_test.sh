#!/usr/bin/env bash
# The installed game, from the build tree's programs:
#   install_test.sh BUILD_DIR VERSION
# installs into a temporary prefix and moves it, starts the moved client headless until "Login",
# checks both programs' --version and --help, the desktop entry, the metainfo and the manual
# pages, then builds the Debian package once and checks its contents, its dependencies, and that
# its programs run unpacked.
set -euo pipefail
build="$1"
version="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
app_id=org.zelkora.Zelkora
icon_sizes=(16 22 24 32 48 64 96 128 256 512)

fail() {
  echo "FAIL: $*"
  exit 1
}
step() { echo "== $*"; }

# --version prints "PROGRAM VERSION" and --help the options, both on stdout with exit code 0.
check_version_and_help() {
  local program="$1" name
  name="$(basename "$program")"
  "$program" --version >"$work/out" 2>"$work/err" || fail "$name --version exits with $?"
  [[ "$(head -n 1 "$work/out")" == "$name $version" ]] ||
    fail "$name --version says '$(head -n 1 "$work/out")', not '$name $version'"
  [[ ! -s "$work/err" ]] || fail "$name --version writes to stderr: $(cat "$work/err")"
  "$program" --help >"$work/out" 2>"$work/err" || fail "$name --help exits with $?"
  grep -q -- "$2" "$work/out" || fail "$name --help does not name $2"
  [[ ! -s "$work/err" ]] || fail "$name --help writes to stderr: $(cat "$work/err")"
}

# Runs the client of PREFIX to the sign-in screen on a fresh data folder; the assets and the demo
# of that prefix are marked first, so that only its own data can pass.
reach_login() {
  local prefix="$1"
  sed -i 's/"Carregando\.\.\."/"Carregando (instalado)..."/' "$prefix/share/zelkora/scenes/_load.json"
  sed -i 's/"motd": "Bem-vindo ao Zelkora!/"motd": "Bem-vindo ao Zelkora instalado!/' \
    "$prefix/share/zelkora-server/demo/demo.json"
  rm -rf "$work/data" && mkdir "$work/data"
  "$prefix/bin/zelkora" --headless --data "$work/data" --script "$here/reach_login.txt" \
    >"$work/run" 2>&1 || { cat "$work/run"; fail "the client of $prefix did not reach Login"; }
  grep -q "script finished" "$work/run" || { cat "$work/run"; fail "no script result"; }
}

step "install into a temporary prefix and move it"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mv "$work/prefix" "$work/moved"
moved="$work/moved"
reach_login "$moved"

step "--version and --help"
check_version_and_help "$moved/bin/zelkora" --headless
check_version_and_help "$moved/bin/zelkora-server" serve

step "desktop entry, metainfo, manual pages"
desktop-file-validate "$moved/share/applications/$app_id.desktop" ||
  fail "the desktop entry is not valid"
appstreamcli validate --no-net "$moved/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo is not valid"
newest="$(grep -o -m 1 '<release version="[^"]*"' "$moved/share/metainfo/$app_id.metainfo.xml")"
[[ "$newest" == "<release version=\"$version\"" ]] ||
  fail "the metainfo's newest release ($newest) is not the program's version $version"
for page in man6/zelkora.6 man1/zelkora-server.1; do
  zcat "$moved/share/man/$page.gz" >"$work/page"
  grep -q "^\.TH" "$work/page" || fail "$page is no manual page"
  grep -q "$version" "$work/page" || fail "$page does not name the version"
done
zgrep -q -- 'headless' "$moved/share/man/man6/zelkora.6.gz" || fail "zelkora(6) lacks the options"
zgrep -q -- 'seed' "$moved/share/man/man1/zelkora-server.1.gz" ||
  fail "zelkora-server(1) lacks the commands"

step "the Debian package"
cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack" 2>&1 ||
  { cat "$work/cpack"; fail "cpack failed"; }
deb="$(ls "$work"/deb/*.deb)"
dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
expected=(./usr/bin/zelkora ./usr/bin/zelkora-server
  "./usr/share/applications/$app_id.desktop" "./usr/share/metainfo/$app_id.metainfo.xml"
  ./usr/share/man/man6/zelkora.6.gz ./usr/share/man/man1/zelkora-server.1.gz
  ./usr/share/doc/zelkora/LICENSE ./usr/share/zelkora/scenes/_load.json
  ./usr/share/doc/zelkora/school-network.md ./usr/share/doc/zelkora/examples/nginx-zelkora.conf
  ./usr/share/zelkora/icon.png ./usr/share/zelkora-server/demo/demo.json
  "./usr/share/icons/hicolor/scalable/apps/$app_id.svg")
for size in "${icon_sizes[@]}"; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libsdl2 libsqlite3 fonts-dejavu-core; do
  [[ "$depends" == *"$package"* ]] || fail "the package does not depend on $package: $depends"
done

step "the package's programs, unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
check_version_and_help "$work/unpacked/usr/bin/zelkora" --headless
reach_login "$work/unpacked/usr"
echo "install test passed"
