# Sourced by the checks of an installed tree: the build directory from the first argument, a work folder
# removed at exit, fail, and install_tree, which installs the build under "$work/q" as a user's own prefix
# (`cmake --install build --prefix DIR`) and sets prefix to it.
build=${1:?build directory}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}
install_tree() {
  prefix=$work/q
  cmake --install "$build" --prefix "$prefix" >/dev/null
}
