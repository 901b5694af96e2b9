#!/usr/bin/env bash
# What the checked-in fuzz corpora reach: builds both replays with clang's source coverage in
# build-cov/, replays fuzz/corpus and fuzz/corpus-file through them, and prints llvm-cov's
# report for book/, contacts/ and platform/:
#   bash scripts/fuzz-coverage.sh [CORPUS...]
# Further corpora (such as build-fuzz/corpus/fuzz_book_file) are replayed by the file target too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang llvm
cmake -S . -B build-cov -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" >/dev/null
cmake --build build-cov --target fuzz_book_replay fuzz_book_file_replay --parallel "$(nproc)"
profiles="$PWD/build-cov/profiles"
rm -rf "$profiles" && mkdir -p "$profiles"
LLVM_PROFILE_FILE="$profiles/book.profraw" build-cov/fuzz_book_replay "$PWD/fuzz/corpus" >/dev/null
LLVM_PROFILE_FILE="$profiles/file.profraw" build-cov/fuzz_book_file_replay "$PWD/fuzz/corpus-file" "$@" >/dev/null
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
# Each file of book/, contacts/ and platform/ that either replay links.
llvm-cov report build-cov/fuzz_book_file_replay -object build-cov/fuzz_book_replay \
    -instr-profile="$profiles/merged.profdata" "$PWD/book" "$PWD/contacts" "$PWD/platform"
