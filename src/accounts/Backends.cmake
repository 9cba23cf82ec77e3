# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

# The LDAP backend uses Windows' own LDAP library on Windows (and its
# certificate functions for --ca-file), OpenLDAP's client library elsewhere.
if(WIN32)
  target_link_libraries(concordix_accounts PUBLIC wldap32 crypt32)
  return()
endif()
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(CONCORDIX_LDAP QUIET IMPORTED_TARGET ldap lber)
endif()
if(CONCORDIX_LDAP_FOUND)
  target_link_libraries(concordix_accounts PUBLIC PkgConfig::CONCORDIX_LDAP)
else()
  find_library(CONCORDIX_LDAP_LIBRARY ldap REQUIRED)
  find_library(CONCORDIX_LBER_LIBRARY lber REQUIRED)
  target_link_libraries(concordix_accounts PUBLIC ${CONCORDIX_LDAP_LIBRARY} ${CONCORDIX_LBER_LIBRARY})
endif()
