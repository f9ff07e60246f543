#!/usr/bin/env bash
# Fails, naming file and line, when a C++ file of the tree is not laid out as .clang-format
# says. To fix a file: clang-format -i <file>
# Usage: check_format.sh <source tree>
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else # an unpacked tree without its history
  mapfile -t files < <(find src tests tools assets bench -name '*.cpp' -o -name '*.h')
fi
[ ${#files[@]} -gt 0 ] || { echo "check_format: no C++ files found under $1" >&2; exit 1; }
clang-format --dry-run -Werror "${files[@]}"
