# SPDX-License-Identifier: MIT
# Writes NEWS.md as a changelog in Debian's format, for the package's
# /usr/share/doc/bitmaptext/changelog.gz: each "## VERSION (DATE)" heading becomes an entry,
# each "- item" a "* item", continued lines and other text follow indented.
# usage: cmake -DNEWS=NEWS.md -DOUT=changelog -DMAINTAINER="Name <address>" -P news-to-changelog.cmake
file(READ ${NEWS} text)
# CMake lists split at semicolons, so they are set aside while the lines are walked.
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

# RFC 2822 dates, as dpkg writes them, from YYYY-MM-DD. Releases of one day are told apart
# by the hour, the newest latest: `hour` is the number of entries older than this one.
function(debian_date year month day hour out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  set(names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(days Sun Mon Tue Wed Thu Fri Sat)
  math(EXPR m "${month} - 1")
  list(GET offsets ${m} offset)
  list(GET names ${m} month_name)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  list(GET days ${weekday} day_name)
  if(hour LESS 10)
    set(hour "0${hour}")
  endif()
  set(${out} "${day_name}, ${day} ${month_name} ${year} ${hour}:00:00 +0000" PARENT_SCOPE)
endfunction()

set(releases 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^## [0-9.]+ \\(")
    math(EXPR releases "${releases} + 1")
  endif()
endforeach()

set(out "")
set(trailer "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9.]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
    set(version ${CMAKE_MATCH_1})
    math(EXPR releases "${releases} - 1")
    debian_date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${releases} date)
    string(APPEND out "${trailer}bitmaptext (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
  elseif(trailer STREQUAL "")
    # The title and anything before the first release.
  elseif(line MATCHES "^- (.*)$")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ +(.*)$")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  elseif(NOT line STREQUAL "")
    string(APPEND out "  ${line}\n")
  endif()
endforeach()
string(APPEND out "${trailer}")
string(REPLACE "<semicolon>" ";" out "${out}")
string(REGEX REPLACE "\n\n+$" "\n" out "${out}")
file(WRITE ${OUT} "${out}")
