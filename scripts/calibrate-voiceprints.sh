#!/usr/bin/env bash
# Measures the constants of the classic voiceprint (src/platform/sound/ClassicSpeakerEmbedder.cpp) on voices made
# by espeak-ng, and prints them with how well the prints then keep voices apart.
# Usage: scripts/calibrate-voiceprints.sh BUILD_DIR
set -euo pipefail
build="${1:?build directory}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

voices=(m1 m2 m3 m4 m5 m6 m7 f1 f2 f3 f4 f5 klatt klatt2 klatt3 klatt4 robosoft2 robosoft3 edward2 adam caleb
        benjamin anika Andy Annie Denis Gene Jacky Lee Michael Mike Storm aunty belinda linda steph zac)
sentences=(
  "we need more time to finish the project before the end of the month, and then we can talk about it again."
  "please send the budget report on friday so that everyone can read it before the meeting."
  "good morning everyone, thank you for coming today, i know it is early and the weather is cold."
  "the company will open a new office next year, and we are looking for people who want to move."
)
list="$work/list.txt"
: > "$list"
for voice in "${voices[@]}"; do
  for i in "${!sentences[@]}"; do
    file="$work/${voice}_$i.wav"
    espeak-ng -v "en-us+$voice" -s $((130 + 10 * i)) -w "$file" "${sentences[$i]}"
    echo "$voice $file" >> "$list"
  done
done
"$build/bench/voiceprint_calibrate" < "$list"
