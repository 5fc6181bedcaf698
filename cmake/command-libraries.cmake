# What the command mode builds on: CLI11 for the command line and
# nlohmann-json for JSON, both header-only, and the platform's crypto library
# for SHA-256 (OpenSSL's libcrypto on POSIX, BCrypt on Windows).
#
#   lanflash_header_libraries   INTERFACE target: the two header folders
#   lanflash_crypto             what file_digest_*.cpp links
#
# A native build finds the header libraries through their CMake packages
# (Debian: libcli11-dev, nlohmann-json3-dev; MSYS2 and vcpkg ship the same).
# A cross build for Windows searches only its own root, which holds neither:
# it takes exactly the two folders from the build machine's /usr/include,
# through a folder of links of its own, never /usr/include as a whole.

add_library(lanflash_header_libraries INTERFACE)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(CLI11 CONFIG QUIET)
  find_package(nlohmann_json 3.2 CONFIG QUIET)
endif()
if(TARGET CLI11::CLI11 AND TARGET nlohmann_json::nlohmann_json)
  target_link_libraries(lanflash_header_libraries INTERFACE CLI11::CLI11
                        nlohmann_json::nlohmann_json)
else()
  set(LANFLASH_HOST_INCLUDE /usr/include CACHE PATH
      "Where the build machine keeps CLI/ and nlohmann/ for a cross build")
  set(_lanflash_links ${CMAKE_BINARY_DIR}/header-libraries)
  file(MAKE_DIRECTORY ${_lanflash_links})
  foreach(folder CLI nlohmann)
    if(NOT EXISTS ${LANFLASH_HOST_INCLUDE}/${folder})
      message(FATAL_ERROR "${LANFLASH_HOST_INCLUDE}/${folder} not found: "
                          "apt-get install libcli11-dev nlohmann-json3-dev")
    endif()
    file(CREATE_LINK ${LANFLASH_HOST_INCLUDE}/${folder} ${_lanflash_links}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(lanflash_header_libraries SYSTEM INTERFACE ${_lanflash_links})
endif()

add_library(lanflash_crypto INTERFACE)
if(WIN32)
  target_link_libraries(lanflash_crypto INTERFACE bcrypt)
else()
  # libcrypto's header only: the library itself is opened with dlopen at the
  # first digest (file_digest_posix.cpp), so that no start pays for it.
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  target_include_directories(lanflash_crypto INTERFACE ${OPENSSL_INCLUDE_DIR})
  target_link_libraries(lanflash_crypto INTERFACE ${CMAKE_DL_LIBS})
endif()

# The tool's own version, for --version and the audit log.
configure_file(${PROJECT_SOURCE_DIR}/cmake/tool_version.h.in
               ${CMAKE_BINARY_DIR}/generated/tool_version.h @ONLY)
