#!/usr/bin/env bash
# With every package installed, setup.sh must not call apt-get (or sudo) at all.
set -u
setup=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in apt-get sudo; do
  cat > "$fake/$tool" <<FAKE
#!/bin/sh
echo "$tool \$*" >> "$fake/calls"
FAKE
  chmod +x "$fake/$tool"
done
PATH="$fake:$PATH" bash "$setup" || { echo "setup.sh failed"; exit 1; }
if [ -s "$fake/calls" ]; then
  echo "setup.sh called:"; cat "$fake/calls"; exit 1
fi
