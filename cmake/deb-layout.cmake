# CPack pre-build script of the .deb: turns the installed tree into what
# Debian expects of a package.
#   - The stand-in moves to a folder of its own; the package's postinst
#     registers it as the alternative vexa_client for the path the tool
#     loads, so that a vendor's library registered at a higher priority
#     survives reinstalls and upgrades (a file in the package would not).
#   - The manual page and NEWS.md, as the changelog, are compressed without
#     a name or time stamp in the gzip header.
#   - The licence becomes the machine-readable copyright file.
# Files written here get fixed modes, whatever the umask.

set(top "${CPACK_TEMPORARY_DIRECTORY}")
if(CPACK_PACKAGING_INSTALL_PREFIX)
  string(APPEND top "${CPACK_PACKAGING_INSTALL_PREFIX}")
endif()
set(doc "${top}/${LANFLASH_DOCDIR}")

function(lanflash_gzip from to)
  execute_process(COMMAND gzip -9 -n -c "${from}" OUTPUT_FILE "${to}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${from}: ${failed}")
  endif()
  file(CHMOD "${to}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# The stand-in, under a path of its own.
set(library "${top}/${LANFLASH_PKGLIBDIR}/libvexa_client.so")
if(EXISTS "${library}")
  if(NOT LANFLASH_DEB_ALTERNATIVE_PATH)
    message(FATAL_ERROR "No path for the stand-in in the .deb")
  endif()
  get_filename_component(folder "${CPACK_TEMPORARY_DIRECTORY}${LANFLASH_DEB_ALTERNATIVE_PATH}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(RENAME "${library}" "${CPACK_TEMPORARY_DIRECTORY}${LANFLASH_DEB_ALTERNATIVE_PATH}")
endif()

# The manual page, compressed.
file(GLOB pages "${top}/${LANFLASH_MANDIR}/man*/*.[1-9]")
foreach(page IN LISTS pages)
  lanflash_gzip("${page}" "${page}.gz")
  file(REMOVE "${page}")
endforeach()

# NEWS.md as the changelog of this native package: one entry in Debian's
# format, of this version, that holds NEWS.md, dated SOURCE_DATE_EPOCH (set
# in cpack-options.cmake).
file(READ "${LANFLASH_SOURCE_DIR}/NEWS.md" news)
string(STRIP "${news}" news)
string(REPLACE "\n" "\n  " news "  ${news}")
string(REGEX REPLACE " +\n" "\n" news "${news}")
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/changelog"
"lanflash (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

${news}

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
lanflash_gzip("${CPACK_TEMPORARY_DIRECTORY}/changelog" "${doc}/changelog.gz")
file(REMOVE "${CPACK_TEMPORARY_DIRECTORY}/changelog")

# LICENSE as Debian's copyright file: a header, then the licence's
# permission notice and disclaimer, indented, with "." for empty lines.
file(READ "${LANFLASH_SOURCE_DIR}/LICENSE" licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n(.+)$")
  message(FATAL_ERROR "LICENSE: no copyright line, or no licence text after it")
endif()
set(copyright_line "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" text)
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text " ${text}")
file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: lanflash

Files: *
Copyright: ${copyright_line}
License: Expat
${text}
")
file(CHMOD "${doc}/copyright" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(REMOVE "${doc}/LICENSE")

# Folders as Debian wants them, whatever the umask.
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}")
    file(CHMOD "${folder}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
