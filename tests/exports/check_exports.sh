#!/bin/sh
# Checks that a module library exports exactly the five entry points.
#   check_exports.sh elf NM LIBRARY      (nm -D --defined-only)
#   check_exports.sh pe OBJDUMP LIBRARY  (the export name table of objdump -p)
set -eu
kind="$1" tool="$2" library="$3"
expected="DllCanUnloadNow
DllGetClassForm
DllGetClassInfo
DllGetClassObject
DllGetInterface"

case "$kind" in
  elf)
    # Symbols of the defined, exported kind; versions and absolute markers aside.
    actual="$("$tool" -D --defined-only "$library" | awk '$2 != "A" { print $3 }' | sed 's/@.*//' | sort -u)" ;;
  pe)
    actual="$("$tool" -p "$library" | awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && NF == 0 { on = 0 }
      on { print $NF }' | sort -u)" ;;
  *)
    echo "check_exports.sh: unknown kind $kind" >&2; exit 2 ;;
esac

if [ "$actual" != "$expected" ]; then
  echo "exported names of $library differ from the five entry points:" >&2
  echo "--- expected" >&2; echo "$expected" >&2
  echo "--- actual" >&2; echo "$actual" >&2
  exit 1
fi
echo "$library exports exactly the five entry points"
