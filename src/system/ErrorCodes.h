// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

// Windows error codes that the layers standing in for the platform report,
// so that every message keeps its meaning.
enum WindowsError : int {
    ErrorSuccess = 0,
    ErrorInvalidFunction = 1,
    ErrorFileNotFound = 2,
    ErrorPathNotFound = 3,
    ErrorTooManyOpenFiles = 4,
    ErrorAccessDenied = 5,
    ErrorNotEnoughMemory = 8,
    ErrorFileReplaced = 1006, // ERROR_FILE_INVALID: another file took the name
    ErrorInvalidData = 13,
    ErrorWriteFault = 29,
    ErrorReadFault = 30,
    ErrorGenFailure = 31,
    ErrorSharingViolation = 32,
    ErrorNotSupported = 50,
    ErrorCallNotImplemented = 120,
    ErrorDiskFull = 112,
    ErrorBadNetPath = 53,
    ErrorInvalidParameter = 87,
    ErrorFilenameTooLong = 206,
    ErrorNotARegularFile = 222, // ERROR_BAD_FILE_TYPE
    ErrorMoreData = 234,
    ErrorCancelled = 1223,
    ErrorTooManyLinks = 1142,
    ErrorRevisionMismatch = 1306,
    ErrorLogonFailure = 1326,
    ErrorNoSuchDomain = 1355,
    ErrorRpcServerUnavailable = 1722,
    ErrorTimeout = 1460,
    ErrorHostNotFound = 11001, // WSAHOST_NOT_FOUND
    NerrUserNotFound = 2221,
    ErrorDsBusy = 8206,
    ErrorDsAuthMethodNotSupported = 8231,
    ErrorDsNoSuchObject = 8240,
    ErrorDsServerDown = 8250,
    ErrorDsNameErrorNotUnique = 8468, // one name, several accounts
    ErrorDsStrongAuthRequired = 8232,
    ErrorCertificateUntrusted = -2146893019, // SEC_E_UNTRUSTED_ROOT, 0x80090325
    ErrorUnsupportedFunction = -2146893054,  // SEC_E_UNSUPPORTED_FUNCTION, 0x80090302
    ErrorNoCredentials = -2146893042,        // SEC_E_NO_CREDENTIALS, 0x8009030E
};
