#!/usr/bin/env bash
# Builds Tavorine and starts it. The phone book file lives beside the program: build/PhoneBook.dat.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/tavorine
