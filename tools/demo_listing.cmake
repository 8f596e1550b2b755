# Keeps the built demo project as the build wrote it. The tests copy the whole folder, so anything
# a play or a hand leaves in it (saves, options, window placement, replays, the report log, the
# folders start-up makes, an edited System.ini) would change what they read.
#   cmake -DDIR=<demo> -DLISTING=<file> -DMODE=write -P demo_listing.cmake   notes every folder and
#     every file with its MD5, right after the build wrote the project;
#   ... -DMODE=check ...   fails, naming what differs, when the folder no longer matches that note.
cmake_minimum_required(VERSION 3.25)

# One line per entry, in name order: "FOLDER/" or "FILE MD5".
function(list_project dir out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  list(SORT entries)
  set(lines "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${dir}/${entry}")
      list(APPEND lines "${entry}/")
    else()
      file(MD5 "${dir}/${entry}" sum)
      list(APPEND lines "${entry} ${sum}")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The first few entries of `entries`, without their sums, for a message.
function(first_names entries out)
  list(LENGTH entries count)
  list(SUBLIST entries 0 5 shown)
  list(TRANSFORM shown REPLACE " [0-9a-f]+$" "")
  list(JOIN shown ", " text)
  if(count GREATER 5)
    math(EXPR more "${count} - 5")
    string(APPEND text " and ${more} more")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED DIR OR NOT DEFINED LISTING OR NOT MODE MATCHES "^(write|check)$")
  message(FATAL_ERROR "usage: cmake -DDIR=<demo> -DLISTING=<file> -DMODE=write|check -P demo_listing.cmake")
endif()
file(REAL_PATH "${DIR}" DIR)
list_project("${DIR}" now)
if(MODE STREQUAL "write")
  list(JOIN now "\n" text)
  file(WRITE "${LISTING}" "${text}\n")
  return()
endif()

if(NOT EXISTS "${LISTING}")
  message(FATAL_ERROR "${LISTING} is missing: remove ${DIR} and build again, so that the build writes both anew")
endif()
file(READ "${LISTING}" text)
string(REGEX REPLACE "\n$" "" text "${text}")
string(REPLACE "\n" ";" built "${text}")
if(now STREQUAL built)
  return()
endif()
set(added ${now})
set(lost ${built})
if(built)
  list(REMOVE_ITEM added ${built})
endif()
if(now)
  list(REMOVE_ITEM lost ${now})
endif()
set(what "")
if(added)
  first_names("${added}" names)
  string(APPEND what "\n  added or changed: ${names}")
endif()
if(lost)
  first_names("${lost}" names)
  string(APPEND what "\n  removed or changed: ${names}")
endif()
message(FATAL_ERROR
        "${DIR} is no longer the demo the build wrote:${what}\n"
        "The tests copy it as it was built, so it must not be played or edited in place: play a copy "
        "of it, as scripts/play.sh does. Remove ${DIR} and build again to have it "
        "written anew.")
