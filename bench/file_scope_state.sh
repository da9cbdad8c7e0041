#!/bin/sh
# Mutable file-scope variables of the core's layer libraries: objects in .data/.bss (not .data.rel.ro,
# not .rodata) and thread-local ones (.tbss/.tdata); guard variables and DW.ref left out.
# Usage: bench/file_scope_state.sh BUILD [layers...]
B=$1; shift
L=${*:-"base lsoda model kinetics rates steadystate columns drivers report engine batch"}
for l in $L; do
  a=$(find $B/$l -name "libenzolt_$l.a" | head -1); [ -f "$a" ] || continue
  objdump -t -C "$a" | awk -v L=$l '$0 ~ / O / && ($4 ~ /^\.(data|bss)(\.|$)/) && $4 !~ /rel\.ro/ { s=""; for(i=6;i<=NF;i++) s=s" "$i; print L":"s" ["$4"]" }' | grep -v "guard variable\|DW\.ref" | sort -u
  objdump -t -C "$a" | awk -v L=$l '$3 ~ /^\.t(bss|data)/ { s=""; for(i=5;i<=NF;i++) s=s" "$i; print L":"s" ["$3", thread-local]" }' | sort -u
done
