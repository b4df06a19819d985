#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack from this build folder, its list of
# files and its control fields checked, its installation simulated with apt, unpacked into a
# throw-away root, and what it installed run from there: brevane-render --version, lv2info on
# the LV2 bundle, desktop-file-validate on the menu entry, both bundles in JUCE's plug-in host,
# the Standalone's window in Xvfb; last lintian, which must report no errors.
#
# check-package.sh BUILD_DIR VERSION CPACK HOST_TESTS LV2_URI
set -euo pipefail

build_dir=$1
version=$2
cpack=$3
host_tests=$4
lv2_uri=$5
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/brevane-package.XXXXXX")
standalone_pid=
cleanup()
{
    if [ -n "$standalone_pid" ]; then kill "$standalone_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail()
{
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# --- the package ------------------------------------------------------------------------------
if ! "$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack could not build the package" >&2
    exit 1
fi
deb="$work/out/brevane_${version}_amd64.deb"
if [ ! -f "$deb" ]; then
    ls "$work/out" >&2
    echo "FAIL: cpack wrote no brevane_${version}_amd64.deb" >&2
    exit 1
fi

# --- its files --------------------------------------------------------------------------------
dpkg-deb -c "$deb" >"$work/contents"
awk '{ print $6 }' "$work/contents" | sed 's|^\./|/|; s|/$||' | sort >"$work/paths"
echo "Package contents:"
cat "$work/paths"

expected=(
    /usr/bin/brevane
    /usr/bin/brevane-render
    /usr/lib/vst3/Brevane.vst3/Contents/x86_64-linux/Brevane.so
    /usr/lib/lv2/Brevane.lv2/manifest.ttl
    /usr/lib/lv2/Brevane.lv2/libBrevane.so
    /usr/share/applications/brevane.desktop
    /usr/share/man/man1/brevane.1.gz
    /usr/share/man/man1/brevane-render.1.gz
    /usr/share/doc/brevane/copyright
    /usr/share/doc/brevane/changelog.gz
)
for icon in "$source_dir"/artwork/icons/hicolor/*/apps/brevane.png; do
    expected+=("/usr/share/icons/hicolor/${icon#"$source_dir"/artwork/icons/hicolor/}")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" "$work/paths" || fail "the package lacks $path"
done

# Nothing else: no headers, static libraries, test programs or stray folders.
allowed='^/usr(/bin(/brevane|/brevane-render)?|/lib(/vst3(/Brevane\.vst3(/.*)?)?|/lv2(/Brevane\.lv2(/.*)?)?)?|/share(/applications(/brevane\.desktop)?|/icons(/hicolor(/[0-9]+x[0-9]+(/apps(/brevane\.png)?)?)?)?|/man(/man1(/brevane(-render)?\.1\.gz)?)?|/doc(/brevane(/copyright|/changelog\.gz)?)?)?)?$'
grep -vxE "$allowed" "$work/paths" | grep -vx '/' | sed 's/^/unexpected in the package: /' >"$work/stray" || true
if [ -s "$work/stray" ]; then
    cat "$work/stray" >&2
    fail "the package holds files it should not"
fi

# Owned by root; programs executable, everything else (the plug-ins' libraries too) not.
awk '$2 != "root/root" { print "not owned by root: " $6 }' "$work/contents" | tee "$work/owners" >&2
[ -s "$work/owners" ] && fail "files not owned by root"
while read -r mode _ _ _ _ path; do
    case "$path" in
        */) [ "$mode" = drwxr-xr-x ] || fail "$path has mode $mode" ;;
        ./usr/bin/*) [ "$mode" = -rwxr-xr-x ] || fail "$path has mode $mode" ;;
        *) [ "$mode" = -rw-r--r-- ] || fail "$path has mode $mode" ;;
    esac
done <"$work/contents"

# --- its control fields -----------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = brevane ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section is $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# Computed from the binaries: the C library, ALSA (linked by JUCE's audio devices) and
# libsndfile (brevane-render's files) are each named with a version.
depends=$(field Depends)
echo "Depends: $depends"
for library in libc6 libasound2 libsndfile1 libfreetype6; do
    grep -qE "(^|, )$library \(>= [^)]+\)" <<<"$depends" || fail "Depends does not name $library with a version"
done

# apt can install it here: every dependency resolves (a simulation; nothing is installed).
apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt cannot install the package"; }

# --- installed into a throw-away root ---------------------------------------------------------
root="$work/root"
dpkg -x "$deb" "$root"

render_version=$("$root/usr/bin/brevane-render" --version) || fail "brevane-render --version failed"
[ "$render_version" = "brevane-render $version" ] || fail "brevane-render --version says '$render_version'"

# lv2info reads the installed bundle as every LV2 host does, and finds its library there.
if lv2=$(LV2_PATH="$root/usr/lib/lv2" lv2info "$lv2_uri" 2>&1); then
    grep -qE "Binary: +file://$root/usr/lib/lv2/Brevane.lv2/libBrevane.so" <<<"$lv2" || fail "lv2info names another library: $lv2"
    grep -qE "Name: +Brevane" <<<"$lv2" || fail "lv2info names no Brevane: $lv2"
else
    fail "lv2info cannot read the installed bundle: $lv2"
fi

desktop="$root/usr/share/applications/brevane.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the menu entry"
[ "$(sed -n 's/^Exec=//p' "$desktop")" = brevane ] || fail "the menu entry does not start brevane"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = brevane ] || fail "the menu entry does not show the brevane icon"

# Both installed bundles in JUCE's plug-in host: they load, keep their state and sound like the
# processor.
BREVANE_TEST_VST3_BUNDLE="$root/usr/lib/vst3/Brevane.vst3" BREVANE_TEST_LV2_BUNDLE="$root/usr/lib/lv2/Brevane.lv2" \
    "$host_tests" --gtest_brief=1 || fail "the installed bundles fail in JUCE's plug-in host"

# The installed Standalone opens its window, titled with the version, in a display of its own
# and a HOME of its own; it quits on SIGTERM (whose handler it installs just after showing the
# window, hence the pause).
mkdir -p "$work/home"
HOME="$work/home" "$source_dir/tests/with-virtual-display.sh" --no-window-manager bash -c '
    "$1" & pid=$!
    for _ in $(seq 1 100); do
        if xdotool search --name "^Brevane $2\$" >/dev/null 2>&1; then
            sleep 1
            kill -TERM "$pid"; wait "$pid"; exit $?
        fi
        sleep 0.2
    done
    kill -KILL "$pid"; exit 1' standalone "$root/usr/bin/brevane" "$version" >"$work/standalone.log" 2>&1 \
    || { cat "$work/standalone.log" >&2; fail "the installed Standalone shows no window titled 'Brevane $version' or does not quit on SIGTERM"; }

# --- lintian ----------------------------------------------------------------------------------
lintian_status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
echo "lintian:"
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or could not run (exit $lintian_status)"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "The package installs and everything it installed works."
