# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

# Run with cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake (the build does it).
# Fails when a file includes a folder above its own, when a front end includes
# another front end, when a Qt header appears outside qt/, or a Windows header
# outside the Windows implementations (*Windows.cpp, *Windows.h).
set(layers system text xml accounts reconcile import app forms batch qt win32)
set(windows_headers windows winbase winnt winerror winldap winber aclapi accctrl sddl shlobj
    knownfolders shellapi werapi io conio direct)
list(JOIN windows_headers "|" windows_headers)
set(front_ends batch qt win32)
set(problems "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" folder "${source}")
  list(FIND layers "${folder}" own)
  if(own EQUAL -1)
    continue() # main*.cpp: the one place that sees every front end
  endif()
  list(FIND front_ends "${folder}" own_front_end)
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "<(Q[A-Za-z0-9_]*)[/>]" AND NOT folder STREQUAL "qt")
      list(APPEND problems "${source}: Qt header <${CMAKE_MATCH_1}> outside qt/")
    elseif(line MATCHES "<(${windows_headers})\\.h>" AND NOT folder STREQUAL "win32"
           AND NOT source MATCHES "Windows\\.(cpp|h)$")
      list(APPEND problems "${source}: Windows header <${CMAKE_MATCH_1}.h> outside *Windows.cpp")
    elseif(line MATCHES "\"([a-z0-9]+)/")
      set(used_folder "${CMAKE_MATCH_1}")
      list(FIND layers "${used_folder}" used)
      list(FIND front_ends "${used_folder}" used_front_end)
      if(used GREATER own)
        list(APPEND problems "${source}: includes ${used_folder}/, a layer above ${folder}/")
      elseif(own_front_end GREATER -1 AND used_front_end GREATER -1
             AND NOT used_folder STREQUAL folder)
        list(APPEND problems "${source}: includes ${used_folder}/, another front end")
      endif()
    endif()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
