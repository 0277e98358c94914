# Sourced by the install tests: copy_source SOURCE TARGET copies the source tree (the
# files git knows of, committed or not, else everything but build and run folders).
copy_source() {
  rm -rf "$2"
  mkdir -p "$2"
  if git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$1" && git ls-files -z --cached --others --exclude-standard |
       while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
       tar --null -T - -cf -) | tar -xf - -C "$2"
  else
    (cd "$1" && tar --exclude='./build*' --exclude=./run -cf - .) | tar -xf - -C "$2"
  fi
}

fail() {
  echo "FAILED: $*"
  exit 1
}
