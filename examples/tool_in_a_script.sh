#!/bin/sh
# orvani-tool in a shell script. Run the whole script inside one Wine set-up, where each call
# costs about 0.1 s (a with-wine.sh of its own per call costs about 1.6 s):
#   ./scripts/with-wine.sh build/wineprefix sh examples/tool_in_a_script.sh build/bin
set -eu
bin=${1:-build/bin}
tool() { wine "$bin/orvani-tool.exe" "$@"; }

# An answer is one line ending in LF, ready for a variable.
node=$(tool escape-jid "john doe@example.com")
[ "$node" = 'john\20doe@example.com' ] && printf "escaped: %s\n" "$node"

# A check answers with its exit code: 0 valid, 1 invalid.
for address in someone@example.com a@b; do
  if tool check-email "$address" >/dev/null; then echo "$address: valid"; else echo "$address: invalid"; fi
done

# Numbers are decimal or 0x hexadecimal; wrong usage exits with 2.
tool locale 0x0809 | head -n 1
status=0
tool locale banana 2>/dev/null || status=$?
echo "locale banana: exit code $status"
