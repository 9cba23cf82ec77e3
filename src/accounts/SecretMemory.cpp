#include "accounts/SecretMemory.h"

#include "accounts/LdapAccountDatabase.h"
#include "system/ProcessSecrets.h"

void ProtectProcessSecrets() {
    KeepProcessOutOfDumps();
    ProtectDirectoryLibraryMemory();
}

void WipeSecret(std::string& secret) {
    WipeBytes(secret.data(), secret.size());
    secret.clear();
}
