# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

# The Windows program's icon and version resource, and its installer:
# Concordix-<version>-x64.msi (cmake --build BUILD --target msi, needs wixl).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(CONCORDIX_ICON ${PROJECT_BINARY_DIR}/concordix.ico)
set(icon_images "")
foreach(size 16 24 32 48 64 128 256)
  list(APPEND icon_images ${packaging}/icons/org.concordix.Concordix-${size}.png)
endforeach()
# Made when configuring (it takes no time): the images change the
# configuration, so a new image makes a new icon.
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${packaging}/windows/make-icon.py ${CONCORDIX_ICON} ${icon_images}
  COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${packaging}/windows/make-icon.py ${icon_images})
configure_file(${packaging}/windows/concordix.rc.in ${PROJECT_BINARY_DIR}/concordix.rc @ONLY)

find_program(CONCORDIX_WIXL wixl)
find_program(CONCORDIX_MSIBUILD msibuild)
if(CONCORDIX_WIXL AND NOT CONCORDIX_MSIBUILD)
  message(WARNING "msibuild (msitools) missing: the MSI will not put Concordix on the PATH")
endif()
if(CONCORDIX_WIXL)
  # wixl finds the files by paths relative to the folder it runs in.
  set(CONCORDIX_EXE src/concordix.exe)
  set(CONCORDIX_COPYRIGHT copyright.txt)
  set(CONCORDIX_ICON concordix.ico)
  configure_file(${packaging}/copyright ${PROJECT_BINARY_DIR}/copyright.txt COPYONLY)
  set(msi ${PROJECT_BINARY_DIR}/Concordix-${PROJECT_VERSION}-x64.msi)
  configure_file(${packaging}/windows/concordix.wxs.in ${PROJECT_BINARY_DIR}/concordix.wxs @ONLY)
  # The install folder on the machine's PATH (wixl knows no <Environment>).
  set(path_command "")
  if(CONCORDIX_MSIBUILD)
    set(path_command COMMAND ${packaging}/windows/add-install-folder-to-path.sh ${msi} Program)
  endif()
  add_custom_command(OUTPUT ${msi}
    COMMAND ${CONCORDIX_WIXL} -a x64 -o ${msi} concordix.wxs
    ${path_command}
    DEPENDS concordix ${PROJECT_BINARY_DIR}/concordix.wxs ${PROJECT_BINARY_DIR}/concordix.ico
            ${packaging}/windows/add-install-folder-to-path.sh
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
  add_custom_target(msi ALL DEPENDS ${msi})
endif()
