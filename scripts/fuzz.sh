#!/usr/bin/env bash
# Builds the book file's fuzz target with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs it for SECONDS seconds (default 60) in one process. Inputs it finds
# go to build-fuzz/corpus, a failing input to build-fuzz/findings; the checked-in seeds in
# fuzz/corpus are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/install-deps.sh clang libclang-rt-14-dev
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-fuzz -DTAVORINE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build-fuzz --target fuzz_book --parallel "$(nproc)"
mkdir -p build-fuzz/corpus build-fuzz/findings
exec build-fuzz/fuzz_book -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus fuzz/corpus
