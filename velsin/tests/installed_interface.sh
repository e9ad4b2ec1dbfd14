#!/bin/sh
# Installs the build into a scratch prefix, builds the example program with nothing but
# `pkg-config --cflags --libs velsin`, and runs it on the default model.
set -e
build_dir="$1"
example="$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig:$scratch/prefix/lib/x86_64-linux-gnu/pkgconfig"
c++ -std=c++20 -fPIC -o "$scratch/example" "$example" $(pkg-config --cflags --libs velsin)
"$scratch/example" --write-default "$scratch/default.ManipKin" >/dev/null
"$scratch/example" "$scratch/default.ManipKin" 10 20 30 40 50 60 | tee "$scratch/out.txt"
grep -q "Inverse kinematics: solved" "$scratch/out.txt"
