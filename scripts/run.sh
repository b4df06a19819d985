#!/usr/bin/env bash
# Installs what is missing, builds in Release, installs the VST3 and LV2 bundles for this user
# (~/.vst3, ~/.lv2) and renders the built-in demo with brevane-render.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build_dir=${BREVANE_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$(nproc)" --target Brevane_VST3 Brevane_LV2 Brevane_Standalone brevane-render

artefacts="$build_dir/plugin/Brevane_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Brevane.vst3" "$HOME/.lv2/Brevane.lv2"
cp -R "$artefacts/VST3/Brevane.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Brevane.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Brevane.vst3 and $HOME/.lv2/Brevane.lv2"
echo "Standalone: $artefacts/Standalone/Brevane"

render="$build_dir/tools/render/brevane-render_artefacts/Release/brevane-render"
"$render" -o brevane-demo.wav "$@"
