#!/bin/sh
# Checks the include discipline of the tree: every quoted include names its
# file from the including file's own folder, from the top of its part
# (module/, hostkit/, tools/, bench/) or from the repository's root, never by
# a bare name that only another folder's include path finds; no file reaches
# another through "../"; the host kit includes nothing from inside the module
# (it shares only the headers of kel/ with it). With CLANG_FORMAT, the
# includes also stand in the order .clang-format gives them.
#   check_includes.sh SOURCE_DIR [CLANG_FORMAT]
set -eu
cd "$1"
clang_format="${2:-}"
status=0
folders=""
for folder in kel module hostkit tools tests bench; do
  [ -d "$folder" ] && folders="$folders $folder"
done
# shellcheck disable=SC2086
dotted="$(grep -rnE '^\s*#\s*include\s*"\.\./' --include='*.h' --include='*.cpp' $folders || true)"
if [ -n "$dotted" ]; then
  echo "includes through ../:" >&2
  echo "$dotted" >&2
  status=1
fi
if [ -d hostkit ]; then
  inner="$(grep -rnE '^\s*#\s*include\s*"(module|component|format|bitstream|import|export|decompress|support)/' --include='*.h' --include='*.cpp' hostkit || true)"
  if [ -n "$inner" ]; then
    echo "the host kit includes module code:" >&2
    echo "$inner" >&2
    status=1
  fi
fi
# shellcheck disable=SC2086
crossing="$(grep -rnE '^\s*#\s*include\s*"[^"]+"' --include='*.h' --include='*.cpp' $folders |
  while IFS= read -r hit; do
    file="${hit%%:*}"
    name="$(printf '%s\n' "$hit" | sed -E 's/^[^:]*:[0-9]+:\s*#\s*include\s*"([^"]+)".*/\1/')"
    part="${file%%/*}"
    [ -f "$(dirname "$file")/$name" ] && continue
    [ -f "$name" ] && continue
    case "$part" in
      module|hostkit|tools|bench) [ -f "$part/$name" ] && continue ;;
    esac
    echo "$hit"
  done)"
if [ -n "$crossing" ]; then
  echo "includes that name their file from neither the including file's folder, its part's top nor the root:" >&2
  echo "$crossing" >&2
  status=1
fi
if [ -n "$clang_format" ]; then
  # shellcheck disable=SC2086
  for file in $(find $folders -name '*.h' -o -name '*.cpp' | sort); do
    given="$(grep -E '^\s*#\s*include' "$file" || true)"
    ordered="$("$clang_format" --style=file "$file" | grep -E '^\s*#\s*include' || true)"
    if [ "$given" != "$ordered" ]; then
      echo "includes out of the order of .clang-format: $file" >&2
      status=1
    fi
  done
fi
[ "$status" = 0 ] && echo "includes: each from its own folder, its part's top or the root, none through ../, host kit apart from the module${clang_format:+, in .clang-format's order}"
exit $status
