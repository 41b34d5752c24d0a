#!/bin/sh
# Checks the include discipline of the tree: no file reaches another through
# "../", and the host kit includes nothing from inside the module (it shares
# only the headers of kel/ with it).
#   check_includes.sh SOURCE_DIR
set -eu
cd "$1"
status=0
dotted="$(grep -rnE '^\s*#\s*include\s*"\.\./' --include='*.h' --include='*.cpp' kel module hostkit tools tests bench || true)"
if [ -n "$dotted" ]; then
  echo "includes through ../:" >&2
  echo "$dotted" >&2
  status=1
fi
inner="$(grep -rnE '^\s*#\s*include\s*"(module|component|format|bitstream|import|export|decompress|support)/' --include='*.h' --include='*.cpp' hostkit || true)"
if [ -n "$inner" ]; then
  echo "the host kit includes module code:" >&2
  echo "$inner" >&2
  status=1
fi
[ "$status" = 0 ] && echo "includes: no ../, host kit apart from the module"
exit $status
