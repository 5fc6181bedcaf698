# The version that packages, the manual page and the installed files carry:
# PROJECT_VERSION on a build of the tag v<PROJECT_VERSION>, else that version
# with a suffix from git describe, for example
#   1.0.0+3.g1a2b3c4   three commits after a tag v<something>
#   1.0.0+g1a2b3c4     no tag in reach (a shallow clone, or before the first tag)
#   1.0.0+g1a2b3c4.dirty  with uncommitted changes
# Only digits, letters, '+' and '.' go into the suffix, so the text stays a
# valid Debian version. A source tree without its own .git (an unpacked
# tarball) gets PROJECT_VERSION alone.

set(LANFLASH_VERSION "${PROJECT_VERSION}")

find_package(Git QUIET)
if(GIT_EXECUTABLE)
  # The source tree must be the top of its own work tree, not a folder that
  # happens to sit inside some other repository.
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE _lanflash_git_top ERROR_QUIET
                  RESULT_VARIABLE _lanflash_git_result OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_lanflash_git_result EQUAL 0)
    get_filename_component(_lanflash_git_top "${_lanflash_git_top}" REALPATH)
    get_filename_component(_lanflash_source "${PROJECT_SOURCE_DIR}" REALPATH)
  endif()
  if(_lanflash_git_result EQUAL 0 AND _lanflash_git_top STREQUAL _lanflash_source)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --long --always --dirty
                            --abbrev=7 --match "v[0-9]*"
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE _lanflash_describe ERROR_QUIET
                    RESULT_VARIABLE _lanflash_git_result OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_lanflash_git_result EQUAL 0)
      set(_lanflash_dirty "")
      if(_lanflash_describe MATCHES "-dirty$")
        set(_lanflash_dirty ".dirty")
        string(REGEX REPLACE "-dirty$" "" _lanflash_describe "${_lanflash_describe}")
      endif()
      if(_lanflash_describe MATCHES "^v(.*)-([0-9]+)-g([0-9a-f]+)$")
        # A tag in reach: the count of commits since it, and the commit.
        set(_lanflash_tag "${CMAKE_MATCH_1}")
        set(_lanflash_ahead "${CMAKE_MATCH_2}")
        set(_lanflash_commit "${CMAKE_MATCH_3}")
        if(_lanflash_tag STREQUAL PROJECT_VERSION AND _lanflash_ahead EQUAL 0)
          set(_lanflash_suffix "")
        else()
          set(_lanflash_suffix "+${_lanflash_ahead}.g${_lanflash_commit}")
        endif()
      elseif(_lanflash_describe MATCHES "^[0-9a-f]+$")
        set(_lanflash_suffix "+g${_lanflash_describe}")
      else()
        set(_lanflash_suffix "")
      endif()
      if(_lanflash_suffix STREQUAL "" AND _lanflash_dirty)
        set(_lanflash_suffix "+dirty")
      else()
        string(APPEND _lanflash_suffix "${_lanflash_dirty}")
      endif()
      set(LANFLASH_VERSION "${PROJECT_VERSION}${_lanflash_suffix}")
      # A commit or a checkout writes HEAD's log: configure again then, so the
      # version follows.
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path logs/HEAD
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE _lanflash_head_log ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      get_filename_component(_lanflash_head_log "${_lanflash_head_log}" ABSOLUTE
                             BASE_DIR ${PROJECT_SOURCE_DIR})
      if(EXISTS "${_lanflash_head_log}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_lanflash_head_log}")
      endif()
      # The manual's date: the day of the commit built.
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE LANFLASH_DATE ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
  endif()
endif()
if(NOT LANFLASH_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  string(TIMESTAMP LANFLASH_DATE "%Y-%m-%d" UTC)
endif()
message(STATUS "lanflash version ${LANFLASH_VERSION}")
