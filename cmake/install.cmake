# What `cmake --install` puts under a prefix, and the packages CPack makes of
# it: a .deb and a .tar.gz on Linux, a .zip on Windows.
#
#   bin/lanflash                      the tool (lanflash.exe on Windows)
#   lib/lanflash/libvexa_client.so    the stand-in, found through the run path
#   bin/vexa_client.dll               on Windows, beside the executable
#   share/man/man1/lanflash.1         the manual page
#   share/doc/lanflash/README.md      and on Windows lanflash.html, the manual
#                                     rendered for a browser
#   share/doc/lanflash/LICENSE        the licence
#   share/bash-completion/completions/lanflash
#                                     bash completion of the commands and
#                                     options (not on Windows)
#
# The .deb differs (cmake/deb-layout.cmake): the stand-in sits in a folder of
# its own and reaches lib/lanflash/libvexa_client.so through the alternatives
# system, the manual page and the changelog (NEWS.md) are compressed, and the
# licence is the Debian copyright file.

# --- the manual page, with the version and date of this build ---
configure_file(${PROJECT_SOURCE_DIR}/doc/lanflash.1.in ${PROJECT_BINARY_DIR}/lanflash.1 @ONLY)

# Windows has no man: there the manual also goes out as HTML, rendered here.
# Without a renderer the build goes on; only the Windows package needs it.
set(LANFLASH_MANUAL_HTML "")
if(WIN32)
  find_program(LANFLASH_MANDOC mandoc)
  find_program(LANFLASH_GROFF groff)
  if(LANFLASH_MANDOC)
    set(_lanflash_render ${LANFLASH_MANDOC} -T html)
  elseif(LANFLASH_GROFF)
    # groff-base alone has no HTML device.
    execute_process(COMMAND ${LANFLASH_GROFF} -man -T html INPUT_FILE ${PROJECT_SOURCE_DIR}/doc/lanflash.1.in
                    RESULT_VARIABLE _lanflash_groff_html OUTPUT_QUIET ERROR_QUIET)
    if(_lanflash_groff_html EQUAL 0)
      set(_lanflash_render ${LANFLASH_GROFF} -man -T html)
    endif()
  endif()
  if(_lanflash_render)
    set(LANFLASH_MANUAL_HTML ${PROJECT_BINARY_DIR}/lanflash.html)
    add_custom_command(OUTPUT ${LANFLASH_MANUAL_HTML}
                       COMMAND ${_lanflash_render} ${PROJECT_BINARY_DIR}/lanflash.1 > ${LANFLASH_MANUAL_HTML}
                       DEPENDS ${PROJECT_BINARY_DIR}/lanflash.1
                       COMMENT "Rendering the manual page as HTML"
                       VERBATIM)
    add_custom_target(manual_html ALL DEPENDS ${LANFLASH_MANUAL_HTML})
  else()
    message(STATUS "No mandoc or groff: the manual is not rendered as HTML, and the "
                   "Windows package cannot be made")
  endif()
endif()

# --- install rules ---
# Folders get the same modes whatever the umask of the one who installs or
# packs (Debian wants 0755; the packages stay the same bytes).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS ${LANFLASH_INSTALLED_TOOL} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(LANFLASH_SIMULATED)
  # The DLL lands beside the executable (RUNTIME); elsewhere the shared
  # library goes to the private folder the run path names (LIBRARY).
  install(TARGETS vexa_client
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          LIBRARY DESTINATION ${LANFLASH_INSTALL_PKGLIBDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} EXCLUDE_FROM_ALL)
endif()
install(FILES ${PROJECT_BINARY_DIR}/lanflash.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(NOT WIN32)
  # Where bash-completion loads it on demand, for `lanflash` alone.
  install(FILES ${PROJECT_SOURCE_DIR}/doc/lanflash.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME lanflash)
endif()
if(LANFLASH_MANUAL_HTML)
  install(FILES ${LANFLASH_MANUAL_HTML} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# --- packages ---
# Values reach CPack as they are written here, regular expressions included.
set(CPACK_VERBATIM_VARIABLES ON)
# Who answers for the packages. The project has no mail domain: .invalid
# never resolves (RFC 2606), so no stranger gets the mail, and a distributor
# sets its own address.
set(LANFLASH_PACKAGE_CONTACT "the lanflash authors <lanflash@lanflash.invalid>" CACHE STRING
    "Maintainer of the packages, \"Name <address>\"")
set(CPACK_PACKAGE_NAME lanflash)
set(CPACK_PACKAGE_VENDOR "the lanflash authors")
set(CPACK_PACKAGE_CONTACT "${LANFLASH_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${LANFLASH_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console tool to flash LAN interfaces and their HF chips")
set(CPACK_PACKAGE_DESCRIPTION
    "lanflash updates the firmware of LAN interfaces and of their HF chips,
lists the interfaces on the network, and in service mode writes a new MAC
address and serial number into an interface. All device traffic goes
through the client library vexa_client; this package carries a simulated
stand-in for it, and the vendor's library takes its place through the
alternatives system (update-alternatives, link group vexa_client).")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_GENERATOR TGZ)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND CPACK_GENERATOR DEB)
  endif()
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The stand-in is the package's own private library, not a dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
# Opened with dlopen where it is there, never linked.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsystemd0)
# Opened with dlopen for the command mode's digests, so dpkg-shlibdeps
# cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libssl3)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Maintainer scripts and control files with the modes Debian wants, whatever
# the umask of the checkout.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(LANFLASH_SIMULATED)
  # Register the stand-in as the alternative vexa_client (see deb-layout.cmake).
  set(LANFLASH_DEB_ALTERNATIVE_LINK /usr/${LANFLASH_INSTALL_PKGLIBDIR}/libvexa_client.so)
  set(LANFLASH_DEB_ALTERNATIVE_PATH /usr/${LANFLASH_INSTALL_PKGLIBDIR}/simulated/libvexa_client.so)
  foreach(script postinst prerm)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/deb-${script}.in
                   ${PROJECT_BINARY_DIR}/deb-control/${script} @ONLY)
    list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/deb-control/${script})
  endforeach()
endif()

# The source package: what git tracks, no build folder and nothing a build
# leaves behind.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" _lanflash_source_re "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION})
set(CPACK_SOURCE_IGNORE_FILES
    "^${_lanflash_source_re}/\\.git(/|$)"
    "^${_lanflash_source_re}/build[^/]*(/|$)"
    "^${_lanflash_source_re}/_CPack_Packages(/|$)"
    "^${_lanflash_source_re}/lanflash[-_][^/]*\\.(deb|tar\\.gz|zip)$"
    "/CMakeCache\\.txt$"
    "/CMakeFiles(/|$)"
    "/__pycache__(/|$)"
    "\\.(deb|swp|pyc)$"
    "~$")
if(NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" _lanflash_binary_re "${PROJECT_BINARY_DIR}")
  list(APPEND CPACK_SOURCE_IGNORE_FILES "^${_lanflash_binary_re}(/|$)")
endif()

# Settings that depend on the generator are made when CPack runs.
set(LANFLASH_MANUAL_HTML_NAME "")
if(LANFLASH_MANUAL_HTML)
  set(LANFLASH_MANUAL_HTML_NAME lanflash.html)
endif()
set(LANFLASH_WIN32 ${WIN32})
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpack-options.cmake.in
               ${PROJECT_BINARY_DIR}/cpack-options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-options.cmake)

include(CPack)
