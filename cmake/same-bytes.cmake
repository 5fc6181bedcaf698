# CPack post-build script of the .deb and the .tar.gz: packs each again so
# that its bytes depend on the files in it and SOURCE_DATE_EPOCH alone.
# CPack itself takes the order of the files from the folder listing, and the
# .deb's Installed-Size from sizes that folders have on disk; both differ from
# one file system to another (ext4 and tmpfs, say).
#   .deb     dpkg-deb builds it again from CPack's files and control files:
#            names sorted, owner root, every time SOURCE_DATE_EPOCH,
#            Installed-Size counted the way dpkg-gencontrol counts it.
#   .tar.gz  GNU tar, names sorted, owner root, every time SOURCE_DATE_EPOCH;
#            gzip without a name or time in its header.

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  message(STATUS "No SOURCE_DATE_EPOCH and no commit time: packages left as CPack made them")
  return()
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "${ARGN}: ${failed}\n${errors}")
  endif()
endfunction()

# Every folder 0755 (the umask made those that the archives did not hold) and
# every time stamp SOURCE_DATE_EPOCH.
function(settle root)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
  foreach(entry IN ITEMS "${root}" LISTS entries)
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
      file(CHMOD "${entry}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  run(find "${root}" -exec touch --no-dereference "--date=@${epoch}" {} +)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(root "${CPACK_TOPLEVEL_DIRECTORY}/same-bytes")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")

  if(package MATCHES "\\.deb$")
    run(dpkg-deb --extract "${package}" "${root}")
    run(dpkg-deb --control "${package}" "${root}/DEBIAN")
    # Each file its size in KiB rounded up, anything else 1 KiB, the top
    # folder included.
    set(size 1)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
    foreach(entry IN LISTS entries)
      file(RELATIVE_PATH name "${root}" "${entry}")
      if(name MATCHES "^DEBIAN(/|$)")
        continue()
      endif()
      if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
        math(EXPR size "${size} + 1")
      elseif(IS_SYMLINK "${entry}")
        math(EXPR size "${size} + 1")
      else()
        file(SIZE "${entry}" bytes)
        math(EXPR size "${size} + (${bytes} + 1023) / 1024")
      endif()
    endforeach()
    file(READ "${root}/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${size}\n" control "${control}")
    file(WRITE "${root}/DEBIAN/control" "${control}")
    settle("${root}")
    run(dpkg-deb --root-owner-group -Zxz --build "${root}" "${package}")

  elseif(package MATCHES "\\.tar\\.gz$")
    execute_process(COMMAND tar --version OUTPUT_VARIABLE tar_version ERROR_QUIET)
    if(NOT tar_version MATCHES "GNU tar")
      message(STATUS "No GNU tar: ${package} left as CPack made it")
      continue()
    endif()
    run(tar --extract --gzip --preserve-permissions --file "${package}" --directory "${root}")
    settle("${root}")
    file(GLOB tops RELATIVE "${root}" "${root}/*")
    list(SORT tops)
    run(tar --create --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
            "--mtime=@${epoch}" --file "${root}.tar" --directory "${root}" ${tops})
    run(gzip -9 -n -f "${root}.tar")
    file(RENAME "${root}.tar.gz" "${package}")
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()
