# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

# Installation under the standard paths, and the Debian package built from it
# (cmake --build BUILD --target package, or scripts/check-package.sh).
include(GNUInstallDirs)

set(CONCORDIX_APP_ID org.concordix.Concordix)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/concordix)

install(TARGETS concordix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS concordix-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/concordix)
install(FILES ${packaging}/${CONCORDIX_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${packaging}/${CONCORDIX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
set(icons ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
install(FILES ${packaging}/icons/${CONCORDIX_APP_ID}.svg DESTINATION ${icons}/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${packaging}/icons/${CONCORDIX_APP_ID}-${size}.png
          DESTINATION ${icons}/${size}x${size}/apps RENAME ${CONCORDIX_APP_ID}.png)
endforeach()

# Debian wants the manual page and the changelog compressed, without a time stamp.
find_program(GZIP gzip REQUIRED)
foreach(file concordix.1 changelog)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${file}.gz
    COMMAND ${GZIP} -9nc ${packaging}/${file} > ${PROJECT_BINARY_DIR}/${file}.gz
    DEPENDS ${packaging}/${file} VERBATIM)
endforeach()
add_custom_target(concordix_compressed_docs ALL
  DEPENDS ${PROJECT_BINARY_DIR}/concordix.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)
# The program speaks French only: its French page is the page of every locale.
install(FILES ${PROJECT_BINARY_DIR}/concordix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${packaging}/copyright DESTINATION ${docdir})
install(FILES ${packaging}/concordix.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME concordix)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME concordix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_CONTACT "Les développeurs de Concordix <concordix@users.noreply.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The face the window was laid out with, Qt's own texts in French, and
# Kerberos (--mechanism gssapi, the default without --bind-dn) for libldap.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-liberation, qt6-translations-l10n, libsasl2-modules-gssapi-mit")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "correction des noms des comptes KOVA d'après les fichiers d'export")
# The synopsis above comes first; CPack indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Concordix rapproche les comptes KOVA de l'annuaire de l'établissement
(Active Directory, contrôleur de domaine Samba AD ou export LDIF) des élèves
et personnels tels que les écrivent les fichiers d'export (Sconet XML élèves
ou personnels, tableaux CSV/TXT), puis réécrit à votre demande le nom complet
de chaque compte pour que le prochain import de KOVA retrouve tout le monde.

Une fenêtre Qt pour rapprocher et vérifier ; un mode lot sans fenêtre qui
écrit un rapport CSV et, sur demande, applique les changements.")
include(CPack)
