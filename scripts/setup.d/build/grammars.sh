#!/usr/bin/env bash
# The tree-sitter grammars code blocks are coloured with, from npm at pinned
# releases. Releases after these are generated for a newer parser ABI than
# Debian's tree-sitter runtime loads, so the versions and the tarballs' hashes
# are fixed here, and the build never regenerates a parser. Each package lands
# unpacked in third_party/cache/grammars/NAME/; nothing is fetched for a
# package that is already there, so a filled cache builds offline.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../../.." && pwd)}
dest="$root/third_party/cache/grammars"
mkdir -p "$dest"

# name  npm package@version  sha256 of the tarball
grammars=(
  "rust tree-sitter-rust@0.23.3 5c1d96a9628875c7ba122da1a3aa0bf62b547b5a720673fa318336de27506c66"
  "python tree-sitter-python@0.23.6 aab5b860d93dbf84b37fed532f7dacc0468ede5387d0c74911d68f964287662a"
  "javascript tree-sitter-javascript@0.23.1 90e80b25a67517a4daf6ad751557bee21efbda7b7a5a554897933245d1734398"
  "typescript tree-sitter-typescript@0.23.2 0fdf63c35930a75885145d75ee63cb879da2d49db9bfe454bd8e60b08ba778a1"
  "json tree-sitter-json@0.24.8 39e96d1e4231d200562ebd69105151cd43f58dda4b18a0e9a62fe2991da35b9c"
  "toml @tree-sitter-grammars/tree-sitter-toml@0.7.0 b3a7834caf2e5266d09fc5df0b166a665412b9688b86ac02ab172c48bdab7e13"
  "bash tree-sitter-bash@0.23.3 10f4d67f56e07bc6cc34c49afb34e232269c1e0a19933880dfdb5dd738a8fc7d"
  "yaml @tree-sitter-grammars/tree-sitter-yaml@0.7.1 30dbdc539dcfa905252a0d1772270d457d58ceddfa3d6a4fac564f02837241ba"
  "c tree-sitter-c@0.23.6 88175d4425037ec0026233a44f82064a676573b1fd748fc709ae607332151243"
  "cpp tree-sitter-cpp@0.23.4 615d152f70e7a6bed8f15a93c3c0c264c40dc71c1b6a1445646fff9439e776bc"
  "go tree-sitter-go@0.23.4 8779d20d322b4319ad8c833ea72ecb6d109cf1fec8979bdcdb5315a2e511dd2c"
  "zig @tree-sitter-grammars/tree-sitter-zig@1.1.2 2512a88611e400dbafb9cb79b247c7f2671ed034e1714b33df29712ee93e534c"
)

work=""
cleanup() { if [ -n "$work" ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

for entry in "${grammars[@]}"; do
  read -r name spec sha <<<"$entry"
  # The stamp names the release, so a changed pin fetches again.
  if [ "$(cat "$dest/$name/.pinned" 2>/dev/null)" = "$spec" ]; then
    continue
  fi
  if ! command -v npm >/dev/null 2>&1; then
    echo "setup: npm is needed to fetch the grammar $spec and isn't installed" >&2
    exit 1
  fi
  if [ -z "$work" ]; then work=$(mktemp -d); fi
  rm -rf "${work:?}"/*
  (cd "$work" && npm pack --silent "$spec" >/dev/null)
  tarball=$(ls "$work"/*.tgz)
  if ! echo "$sha  $tarball" | sha256sum --check --status; then
    echo "setup: the grammar $spec from npm does not have the pinned checksum; not using it" >&2
    exit 1
  fi
  mkdir "$work/unpacked"
  # Only the sources, headers and queries: the packages also carry prebuilt
  # node modules and wasm files nothing here uses.
  tar -xzf "$tarball" -C "$work/unpacked" --wildcards --no-anchored \
    --exclude='prebuilds' --exclude='bindings' --exclude='*.wasm' --exclude='*.node'
  rm -rf "$dest/$name.tmp" "$dest/$name"
  mv "$work/unpacked/package" "$dest/$name.tmp"
  echo "$spec" >"$dest/$name.tmp/.pinned"
  mv "$dest/$name.tmp" "$dest/$name"
done
