#!/usr/bin/env bash
# Runs a command and passes when it exits with the expected code; its output is shown.
#   expect_exit.sh <expected exit code> <command> [arguments...]
expected=$1
shift
"$@"
code=$?
[ "$code" -eq "$expected" ] || { echo "exit code $code, expected $expected" >&2; exit 1; }
