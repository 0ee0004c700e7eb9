#!/bin/bash
# Starts the picture catalogue in the user's profile folder, making the profile on first use:
#   ${XDG_DATA_HOME:-~/.local/share}/qncatalogue
# First use: the shipped profile, the help pages, an empty catalogue made from the shipped
# schema with the sqlite3 shell, and the repository folder ("repository"). Later starts keep
# everything the user has: they add shipped files the profile lacks, refresh the files a user
# never edits (the label file, the grammars, the help pages) and add the configuration keys the
# profile lacks. The catalogue and the user's values are never touched.
#
#   qncatalogue [--setup-only] [OPTION]... [FILE]...
# --setup-only makes or updates the profile and ends. Files are imported (into the program
# already running on this profile, if there is one); the other options are the program's own
# (--help, --version) and need no profile.
#
# Installed, the program and the shipped data are found beside this script
# (../libexec/qncatalogue/qncatalogue, ../share/qncatalogue); QN_PROGRAM, QN_SHIPPED,
# QN_SCHEMA and QN_HELP override them (scripts/run starts a checkout's build this way).
set -euo pipefail
self="$(readlink -f "${BASH_SOURCE[0]}")"
prefix="$(cd "$(dirname "$self")/.." && pwd)"
program="${QN_PROGRAM:-$prefix/libexec/qncatalogue/qncatalogue}"
shipped="${QN_SHIPPED:-$prefix/share/qncatalogue/profile}"
schema="${QN_SCHEMA:-$prefix/share/qncatalogue/catalogue.sql}"
help="${QN_HELP:-$prefix/share/qncatalogue/help}"

if [ ! -x "$program" ]; then
  echo "qncatalogue: the program is missing ($program)" >&2
  exit 1
fi

setup_only=0
if [ "${1:-}" = "--setup-only" ]; then
  setup_only=1
  shift
fi

# The options are the program's: it answers them without a profile. Files are named from
# where the user is, before the start moves into the profile folder.
args=()
options_ended=0
for a in "$@"; do
  if [ "$options_ended" = 0 ] && [ "$a" = "--" ]; then
    options_ended=1
  elif [ "$options_ended" = 0 ] && [ "${a#-}" != "$a" ] && [ "$a" != "-" ]; then
    exec "$program" "$@"
  else
    case "$a" in
      /*) args+=("$a") ;;
      *) args+=("$PWD/$a") ;;
    esac
  fi
done

# XDG_DATA_HOME counts only when it is an absolute path.
data_home="${XDG_DATA_HOME:-}"
case "$data_home" in
  /*) ;;
  *) data_home="$HOME/.local/share" ;;
esac
profile="$data_home/qncatalogue"

# A value of the shipped configuration (Strings section).
setting() {
  xmllint --xpath "string(/Configuration/Strings/$1)" "$shipped/QNConfiguration.xml"
}

if [ ! -f "$profile/QNConfiguration.xml" ]; then
  echo "qncatalogue: making the profile in $profile"
  mkdir -p "$profile"
  for f in "$shipped"/*; do
    name="$(basename "$f")"
    if [ "$name" != QNConfiguration.xml ] && [ -f "$f" ] && [ ! -e "$profile/$name" ]; then
      cp "$f" "$profile/$name"
    fi
  done
  if [ -d "$help" ]; then
    mkdir -p "$profile/help"
    cp -R "$help/." "$profile/help/"
  fi
  catalogue="$(setting DatabasePath)"
  case "$catalogue" in
    /*) ;;
    *) catalogue="$profile/$catalogue" ;;
  esac
  if [ ! -e "$catalogue" ]; then
    tmp="$catalogue.new.$$"
    rm -f "$tmp"
    sqlite3 "$tmp" < "$schema"
    mv "$tmp" "$catalogue"
  fi
  repository="$(setting RepositoryPath)"
  case "$repository" in
    "") ;;
    /*) mkdir -p "$repository" ;;
    *) mkdir -p "$profile/$repository" ;;
  esac
  # Last: its presence marks a finished profile, so an interrupted first run starts over.
  cp "$shipped/QNConfiguration.xml" "$profile/QNConfiguration.xml"
else
  update=(--update-profile "$shipped")
  if [ -d "$help" ]; then
    update+=("$help")
  fi
  # A file it cannot read (a cut QNUser.xml, say) is left as it is: the program names it at
  # its start and offers the repair.
  if ! (cd "$profile" && "$program" "${update[@]}"); then
    echo "qncatalogue: the profile could not be brought fully up to date; the program says what is wrong" >&2
  fi
fi

if [ "$setup_only" = 1 ]; then
  exit 0
fi
cd "$profile"
# The program puts back a damaged file of its own from the shipped profile.
QN_SHIPPED="$shipped" exec "$program" -- "${args[@]}"
