#!/usr/bin/env bash
# What the checked-in fuzz corpora reach: builds the four replays with clang's source coverage
# in build-cov/, replays fuzz/corpus, fuzz/corpus-file, fuzz/corpus-vcard and fuzz/corpus-csv
# through them, and prints llvm-cov's report for book/, contacts/ and platform/:
#   bash scripts/fuzz-coverage.sh [CORPUS...]
# Further corpora (such as build-fuzz/corpus/fuzz_book_file) are replayed by the file target too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang llvm
cmake -S . -B build-cov -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" >/dev/null
replays=(fuzz_book_replay fuzz_book_file_replay fuzz_vcard_replay fuzz_csv_replay)
cmake --build build-cov --target "${replays[@]}" --parallel "$(nproc)"
profiles="$PWD/build-cov/profiles"
rm -rf "$profiles" && mkdir -p "$profiles"
LLVM_PROFILE_FILE="$profiles/book.profraw" build-cov/fuzz_book_replay "$PWD/fuzz/corpus" >/dev/null
LLVM_PROFILE_FILE="$profiles/file.profraw" build-cov/fuzz_book_file_replay "$PWD/fuzz/corpus-file" "$@" >/dev/null
LLVM_PROFILE_FILE="$profiles/vcard.profraw" build-cov/fuzz_vcard_replay "$PWD/fuzz/corpus-vcard" >/dev/null
LLVM_PROFILE_FILE="$profiles/csv.profraw" build-cov/fuzz_csv_replay "$PWD/fuzz/corpus-csv" >/dev/null
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
# Each file of book/, contacts/ and platform/ that any replay links.
llvm-cov report build-cov/fuzz_book_file_replay -object build-cov/fuzz_book_replay \
    -object build-cov/fuzz_vcard_replay -object build-cov/fuzz_csv_replay \
    -instr-profile="$profiles/merged.profdata" "$PWD/book" "$PWD/contacts" "$PWD/platform"
