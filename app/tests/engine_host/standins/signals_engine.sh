#!/bin/sh
# A stand-in engine that answers each request with its own ignored and
# blocked signal masks, as the kernel reports them.
while read -r _line; do
  ign=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)
  blk=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/$$/status)
  printf '{"status":"ok","matches":[{"match":"%s %s","index":0}]}\n' "$ign" "$blk"
done
