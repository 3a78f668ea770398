# Sourced by the scripts that make packages: the version a package of the
# tree as it is carries. qz_versions TOP sets
#   qz_version          CMake's project version;
#   qz_package_version  the same when the commit is its release tag vVERSION,
#                       else a build between releases, VERSION+gitN.HASH (N
#                       commits in its history), with ".dirty" for
#                       uncommitted changes to tracked files;
#   qz_commit, qz_tree  the commit's short hash, and a commit object of the
#                       tracked files as they are (empty when nothing changed),
#                       made without touching the tree, the index or the stash.
qz_versions() {
  qz_version=$(sed -n 's/^project(qz380test VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt")
  if [ -z "$qz_version" ]; then
    echo "$(basename "$0"): CMakeLists.txt names no project version" >&2
    exit 1
  fi
  qz_tree=$(git -C "$1" stash create)
  qz_commit=$(git -C "$1" rev-parse --short HEAD)
  qz_package_version=$qz_version
  if [ -n "$qz_tree" ] || [ "$(git -C "$1" tag --points-at HEAD --list "v$qz_version")" != "v$qz_version" ]; then
    qz_package_version=$qz_version+git$(git -C "$1" rev-list --count HEAD).$qz_commit${qz_tree:+.dirty}
  fi
}
