# CPack pre-build script of the source package: the package builds with the
# version of the tree it was made of, as a `git archive` does, although it
# has no .git.
file(GLOB _tops "${CPACK_TEMPORARY_DIRECTORY}/*/cmake/archive-version.txt"
                "${CPACK_TEMPORARY_DIRECTORY}/cmake/archive-version.txt")
foreach(_file IN LISTS _tops)
  file(WRITE "${_file}"
       "# The version and commit time of the tree that this source package was made\n# of.\nversion ${LANFLASH_VERSION} ${LANFLASH_COMMIT_TIME}\n")
endforeach()
