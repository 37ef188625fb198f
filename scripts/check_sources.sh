#!/usr/bin/env bash
# The checks the compiler does not make: includes keep to the layer order,
# every source is formatted as .clang-format says, and the product's functions
# are short and take no bool& flag.
set -euo pipefail
cd "$(dirname "$0")/.."

python3 scripts/check_includes.py

mapfile -t sources < <(find app bench concurrency core inputlist platform shell store tests undo \
  -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
clang-format --dry-run --Werror "${sources[@]}"
echo "check_sources: ${#sources[@]} sources formatted"

python3 scripts/check_functions.py
