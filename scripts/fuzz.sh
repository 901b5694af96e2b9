#!/usr/bin/env bash
# Builds a fuzz target with clang (AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs it for SECONDS seconds (default 60) in one process:
#   bash scripts/fuzz.sh [SECONDS] [fuzz_book | fuzz_book_file | fuzz_vcard | fuzz_csv | fuzz_dav_answer] [libFuzzer options...]
# fuzz_book (the default) reads any bytes as a book; fuzz_book_file drives the book's file
# code on a tmpfs against a model; fuzz_vcard reads any bytes as vCards; fuzz_csv imports
# any bytes as a contacts file (Google's or Outlook's CSV, or a vCard); fuzz_dav_answer reads
# any bytes as a CardDAV server's answer (HTTP/1.1 and the multistatus in it). Inputs it finds go
# to build-fuzz/corpus/TARGET, a failing input to build-fuzz/findings/TARGET; the checked-in
# starting corpora (fuzz/corpus, fuzz/corpus-file, fuzz/corpus-vcard, fuzz/corpus-csv, fuzz/corpus-dav)
# are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
target="${2:-fuzz_book}"
case "$target" in
    fuzz_book) starting=fuzz/corpus; max_len=4096 ;;
    fuzz_book_file) starting=fuzz/corpus-file; max_len=8192 ;;
    fuzz_vcard) starting=fuzz/corpus-vcard; max_len=8192 ;;
    fuzz_csv) starting=fuzz/corpus-csv; max_len=8192 ;;
    fuzz_dav_answer) starting=fuzz/corpus-dav; max_len=8192 ;;
    *) echo "fuzz.sh: no fuzz target named $target" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh clang libclang-rt-14-dev
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-fuzz -DTAVORINE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build-fuzz --target "$target" --parallel "$(nproc)"
mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
# Allocation stacks two calls deep: a report still names the allocating function and its
# caller, and each allocation costs less to record. Freed memory is held back 32 MB deep
# rather than 256: far more than one input frees, so a use after a free is still caught,
# while the memory cycled through stays in the cache instead of faulting fresh pages in
# (docs/benchmarks.md). Options given in ASAN_OPTIONS come after, and so win.
export ASAN_OPTIONS="malloc_context_size=2:quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
exec "build-fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target/" "${@:3}" \
    "build-fuzz/corpus/$target" "$starting"
