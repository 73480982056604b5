#!/bin/sh
# Builds the lesson fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (not part of the build or of `make test`). Objects are kept beside
# the target and rebuilt only when their source is newer (after a header change, remove them):
#   tools/fuzz/build.sh [OUT]        then   OUT -max_total_time=600 CORPUS_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../src" && pwd)
out=${1:-build/fuzz/lesson_fuzz}
obj=$(dirname "$out")/obj
mkdir -p "$obj"
flags="-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
cflags="$flags -DTARVEL_VERSION=\"fuzz\" -I$src/core -I$src/net $(pkg-config --cflags libutf8proc)"
sources="$here/lesson_fuzz.cpp $src/net/Lesson.cpp $src/net/PupilProtocol.cpp $(find "$src/core" -name '*.cpp')"
for s in $sources; do
  o="$obj/$(echo "${s#"$src"/}" | tr / _).o"
  [ "$o" -nt "$s" ] || echo "$s $o"
done | xargs -r -n 2 -P "${JOBS:-2}" sh -c "clang++ $cflags -c \"\$0\" -o \"\$1\""
# shellcheck disable=SC2046
clang++ $flags "$obj"/*.o $(pkg-config --libs libutf8proc) -lpthread -o "$out"
echo "$out"
