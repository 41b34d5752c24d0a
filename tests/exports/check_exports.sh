#!/bin/sh
# Checks that the module's ELF library exports exactly the five entry points.
#   check_exports.sh NM LIBRARY      (nm -D --defined-only)
# The Windows DLL's export table is checked with the rest of its image
# (tests/windows/check_dll.cmake).
set -eu
nm="$1" library="$2"
expected="DllCanUnloadNow
DllGetClassForm
DllGetClassInfo
DllGetClassObject
DllGetInterface"

# Symbols of the defined, exported kind; versions and absolute markers aside.
actual="$("$nm" -D --defined-only "$library" | awk '$2 != "A" { print $3 }' | sed 's/@.*//' | sort -u)"

if [ "$actual" != "$expected" ]; then
  echo "exported names of $library differ from the five entry points:" >&2
  echo "--- expected" >&2; echo "$expected" >&2
  echo "--- actual" >&2; echo "$actual" >&2
  exit 1
fi
echo "$library exports exactly the five entry points"
