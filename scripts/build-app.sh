#!/usr/bin/env bash
# Builds what scripts/run.sh starts, in build/, the way it starts it: scripts/build-app.sh [more targets...]
# CI builds through this script too, so what users build is what CI compiles.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Batched whatever an older configuration of the folder says.
NOLVAR_TARGETS="nolvar nolvar-service nolvar-widgets $*" bash "$root/scripts/build.sh" "$root/build" -DNOLVAR_UNITY=ON
