# The version that packages, the manual page and the installed files carry:
# PROJECT_VERSION on a build of the tag v<PROJECT_VERSION>, else a snapshot of
# that version named after the commit built, for example
#   1.0.0+git20261212202607.dc827f9        committed 2026-12-12 20:26:07 UTC
#   1.0.0+git20261212202607.dc827f9.dirty  with uncommitted changes
#   1.0.0+dirty                            the tag, with uncommitted changes
# The commit time (UTC) comes first, so a later commit's version sorts above
# an earlier one's, as Debian compares versions; the hash names the commit.
# Only digits, letters, '+' and '.' go into the suffix.
#
# Where the commit comes from:
#   - a git work tree whose top is this source tree: git itself;
#   - a `git archive` of a commit: cmake/archive-version.txt, which git fills
#     in on export (export-subst in .gitattributes) with the commit's time,
#     hash and tags;
#   - a source package made by CPack: the same file, into which
#     cmake/source-version.cmake wrote the version of the tree packed;
#   - anything else: PROJECT_VERSION alone.
#
# Also set here:
#   LANFLASH_DATE               the manual's date: the day of SOURCE_DATE_EPOCH
#                               if set, else of the commit, else today (UTC)
#   LANFLASH_SOURCE_DATE_EPOCH  SOURCE_DATE_EPOCH if set, else the commit
#                               time, else empty: the time stamp of every
#                               file in the packages

set(LANFLASH_VERSION "${PROJECT_VERSION}")
set(LANFLASH_COMMIT_TIME "")
set(LANFLASH_COMMIT_HASH "")
set(_lanflash_dirty "")
set(_lanflash_release OFF)

# Seconds since the epoch as UTC text in FORMAT (string(TIMESTAMP) formats
# SOURCE_DATE_EPOCH when it is set).
function(lanflash_utc_text epoch format out)
  set(_had "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  string(TIMESTAMP _text "${format}" UTC)
  if(_had STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} "${_had}")
  endif()
  set(${out} "${_text}" PARENT_SCOPE)
endfunction()

find_package(Git QUIET)
set(_lanflash_git_result 1)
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
    if(NOT _lanflash_git_top STREQUAL _lanflash_source)
      set(_lanflash_git_result 1)
    endif()
  endif()
endif()

if(_lanflash_git_result EQUAL 0)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --abbrev=7 "--format=%ct %h"
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE _lanflash_commit ERROR_QUIET
                  RESULT_VARIABLE _lanflash_git_result OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_lanflash_git_result EQUAL 0 AND _lanflash_commit MATCHES "^([0-9]+) ([0-9a-f]+)$")
    set(LANFLASH_COMMIT_TIME "${CMAKE_MATCH_1}")
    set(LANFLASH_COMMIT_HASH "${CMAKE_MATCH_2}")
    # Is HEAD the release tag, and are there uncommitted changes?
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --long --always --dirty
                            --abbrev=7 --match "v${PROJECT_VERSION}"
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE _lanflash_describe ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_lanflash_describe MATCHES "-dirty$")
      set(_lanflash_dirty ".dirty")
    endif()
    string(REPLACE "." "\\." _lanflash_tag_re "v${PROJECT_VERSION}")
    if(_lanflash_describe MATCHES "^${_lanflash_tag_re}-0-g")
      set(_lanflash_release ON)
    endif()
  endif()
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
else()
  # Filled in by `git archive`: "TIME HASH REFS", REFS naming the tags on the
  # commit. Unfilled, it still reads "$Format:...$": no commit is known. A
  # source package made by CPack writes "version VERSION TIME" instead.
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/archive-version.txt _lanflash_archived
       REGEX "^([0-9]+ [0-9a-f]+|version [0-9A-Za-z.+~]+ [0-9]*)" LIMIT_COUNT 1)
  if(_lanflash_archived MATCHES "^([0-9]+) ([0-9a-f]+)(.*)$")
    set(LANFLASH_COMMIT_TIME "${CMAKE_MATCH_1}")
    set(LANFLASH_COMMIT_HASH "${CMAKE_MATCH_2}")
    set(_lanflash_refs "${CMAKE_MATCH_3},")
    string(REPLACE "." "\\." _lanflash_tag_re "v${PROJECT_VERSION}")
    if(_lanflash_refs MATCHES "tag: ${_lanflash_tag_re},")
      set(_lanflash_release ON)
    endif()
  elseif(_lanflash_archived MATCHES "^version ([0-9A-Za-z.+~]+) ([0-9]*)$")
    set(_lanflash_packaged_version "${CMAKE_MATCH_1}")
    set(LANFLASH_COMMIT_TIME "${CMAKE_MATCH_2}")
  endif()
endif()

if(LANFLASH_COMMIT_HASH)
  if(_lanflash_release)
    if(_lanflash_dirty)
      set(LANFLASH_VERSION "${PROJECT_VERSION}+dirty")
    endif()
  else()
    lanflash_utc_text(${LANFLASH_COMMIT_TIME} "%Y%m%d%H%M%S" _lanflash_when)
    set(LANFLASH_VERSION
        "${PROJECT_VERSION}+git${_lanflash_when}.${LANFLASH_COMMIT_HASH}${_lanflash_dirty}")
  endif()
elseif(_lanflash_packaged_version)
  set(LANFLASH_VERSION "${_lanflash_packaged_version}")
endif()

set(LANFLASH_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT LANFLASH_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(LANFLASH_SOURCE_DATE_EPOCH "${LANFLASH_COMMIT_TIME}")
endif()
if(LANFLASH_SOURCE_DATE_EPOCH)
  lanflash_utc_text(${LANFLASH_SOURCE_DATE_EPOCH} "%Y-%m-%d" LANFLASH_DATE)
else()
  string(TIMESTAMP LANFLASH_DATE "%Y-%m-%d" UTC)
endif()
message(STATUS "lanflash version ${LANFLASH_VERSION}")
