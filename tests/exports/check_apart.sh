#!/bin/sh
# Checks that none of the module's code is in the host kit or in a program
# built on it: the entry points, the class table and the object lifetime live
# only in the module library.
#   check_apart.sh NM FILE...
set -eu
tool="$1"; shift
status=0
for file in "$@"; do
  found="$("$tool" -C --defined-only "$file" 2>/dev/null |
    grep -E ' [TtDdBbRr] (DllGetClassInfo|DllGetClassForm|DllGetInterface|DllGetClassObject|DllCanUnloadNow|WalkClassTable|LiveObjectCount|AllocateObjectStorage|Create(Agent|Dcmp)[A-Za-z]*|CreateFileEnumerator)(\(|$)' || true)"
  if [ -n "$found" ]; then
    echo "$file carries module code:" >&2
    echo "$found" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "no module code in: $*"
exit $status
