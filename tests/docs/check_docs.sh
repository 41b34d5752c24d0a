#!/usr/bin/env bash
# The manual page renders without warnings, and it and the bash completion
# know every command and option that the program's --help shows, and no
# command besides: --help lists the tool's table of commands.
#   check_docs.sh QRB MANUAL_PAGE COMPLETION
set -uo pipefail
qrb="$1" manual="$2" completion="$3"
status=0
problem() { echo "$*" >&2; status=1; }

warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)"
[ -z "$warnings" ] || problem "man warns about $manual: $warnings"
text="$(LC_ALL=C.UTF-8 MANWIDTH=200 MAN_KEEP_FORMATTING= man -l "$manual" 2>/dev/null | col -b)"
[ -n "$text" ] || problem "man renders nothing of $manual"

# What the completion offers after the words given.
offers() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _qrb; printf "%s\n" "${COMPREPLY[@]}"' \
    completion "$completion" qrb "$@"
}

# The subcommands and the long options of a --help text.
subcommands() { awk '/^Subcommands:/ {on=1; next} /^$/ {on=0} on && /^  [a-z]/ {print $1}'; }
long_options() { grep -oE '^  (-[a-z],)?--[a-z-]+' | grep -oE -- '--[a-z-]+'; }

top="$("$qrb" --help)"
commands="$(subcommands <<< "$top")"
[ -n "$commands" ] || problem "qrb --help lists no commands"
for option in $(long_options <<< "$top"); do
  grep -qF -- "$option" <<< "$text" || problem "the manual page lacks the option $option"
  grep -qxF -- "$option" <<< "$(offers "-")" || problem "the completion does not offer $option"
done
for command in $commands; do
  grep -qE "^   $command( |$)" <<< "$text" || problem "the manual page has no section for the command $command"
  grep -qxF "$command" <<< "$(offers "")" || problem "the completion does not offer the command $command"
  section="$(awk -v c="$command" '$0 ~ "^   " c "( |$)" {on=1; print; next} /^   [a-z]/ || /^[A-Z]/ {on=0} on' <<< "$text")"
  for option in $(long_options <<< "$("$qrb" "$command" --help)"); do
    [ "$option" = --help ] && continue
    grep -qF -- "$option" <<< "$section" || problem "the manual page's $command section lacks $option"
    grep -qxF -- "$option" <<< "$(offers "$command" "-")" || problem "the completion does not offer $option for $command"
  done
done
# Nor do they know a command that the table lacks.
for command in $(offers ""); do
  grep -qxF -- "$command" <<< "$commands" || problem "the completion offers $command, which qrb --help does not list"
done
for command in $(awk '/^COMMANDS/ {on=1; next} /^[A-Z]/ {on=0} on && /^   [a-z]/ {print $1}' <<< "$text"); do
  grep -qxF -- "$command" <<< "$commands" || problem "the manual page has a section for $command, which qrb --help does not list"
done
for code in 0 1 2; do
  grep -qE "^       $code\b" <<< "$(awk '/^EXIT STATUS/ {on=1; next} /^[A-Z]/ {on=0} on' <<< "$text")" \
    || problem "the manual page's EXIT STATUS lacks $code"
done
[ $status -eq 0 ] && echo "the manual page and the completion cover $(wc -w <<< "$commands") commands"
exit $status
