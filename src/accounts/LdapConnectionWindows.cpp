// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The LDAP connection through Windows' own library, wldap32. With no
// directory given, the domain of this computer, bound with the logged-on
// user's own credentials (NEGOTIATE, signed and sealed). A password goes
// only to NEGOTIATE, which never sends it, or to a simple bind over TLS.
// TLS certificates are checked against Windows' trust store, to which
// --ca-file adds authorities.
#include "accounts/LdapConnection.h"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <winldap.h>
#include <winber.h>
#define SECURITY_WIN32
#include <rpc.h>
#include <sspi.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "accounts/LdapAccountDatabase.h"
#include "accounts/SecretMemory.h"
#include "system/ProcessSecrets.h"
#include "system/WholeFile.h"
#include "system/WideTextWindows.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

// The SSL policy's check to skip for a root Windows does not know (wininet.h).
#ifndef SECURITY_FLAG_IGNORE_UNKNOWN_CA
#define SECURITY_FLAG_IGNORE_UNKNOWN_CA 0x00000100
#endif

// Opens, binds and drives one LDAP connection through wldap32, turning each failure into a status
// and a French message in Windows-1252. OpenLdapConnection runs the set-up on a detached thread
// and waits for it up to a deadline; the set-up parses the address, loads extra authorities, picks
// the kind of bind, connects, and starts TLS before a simple bind on plain ldap. Certificate
// checks reach the right connection through a map keyed by library handle, guarded by a mutex and
// shared by all connections. Once bound, the connection serves searches page by page, and
// modifications that are sent first and answered later.
void ProtectDirectoryLibraryMemory() {}

namespace {

// Shown and the Win1252 literals are in the program's own encoding, so UTF-8 text has to pass
// through here before it is joined to them; otherwise one message would mix two encodings.
std::string ProgramText(const std::string& utf8) {
    return Utf8ToWindows1252Exact(utf8);
}

// A wide copy of a secret, wiped when it goes.
class TWideSecret {
public:
    // Text must not grow after this: a reallocation would leave the old buffer behind unwiped,
    // since the destructor wipes just the current one. It is a plain member because the library's
    // calls take a pointer to writable characters.
    explicit TWideSecret(const std::string& utf8) : Text(WideText(utf8)) {}
    ~TWideSecret() { WipeBytes(Text.data(), Text.size() * sizeof(wchar_t)); }
    TWideSecret(const TWideSecret&) = delete;
    TWideSecret& operator=(const TWideSecret&) = delete;
    std::wstring Text;
};

// The parts of an ldap:// or ldaps:// URI that wldap32 takes.
struct TServerAddress {
    std::string Scheme; // "ldap" or "ldaps", in lower case
    std::string Host;   // empty: the domain of this computer
    // 0 stands for no port written; Initialize then takes the usual port of the scheme. A written
    // 0 is refused by the parser, so the two cannot be confused.
    unsigned long Port = 0;
    std::string Shown; // scheme://host[:port], as written
};

// Reads "scheme://host[:port][/...]"; false for anything else.
bool ParseAddress(const std::string& uri, TServerAddress& address) {
    const std::size_t colon = uri.find("://");
    if (colon == std::string::npos) {
        return false;
    }
    address.Scheme = UpperAscii(uri.substr(0, colon));
    for (char& c : address.Scheme) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    std::string rest = uri.substr(colon + 3);
    rest = rest.substr(0, std::min(rest.find('/'), rest.size()));
    address.Shown = uri.substr(0, colon + 3) + rest;
    std::string host = rest;
    const std::size_t bracket = rest.rfind(']');
    const std::size_t portColon = rest.rfind(':');
    // A colon inside brackets belongs to an IPv6 address. In "[::1]" the last colon is at 2 and
    // the bracket at 4, so there is no port; in "[::1]:389" the colon at 5 comes after the bracket
    // and starts the port.
    if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
        host = rest.substr(0, portColon);
        const std::string port = rest.substr(portColon + 1);
        // Five digits at most keep std::stoul from throwing on a number too large: the worst case,
        // 99999, fits, and the range check that follows refuses it. "dc1:" with nothing after the
        // colon is refused here.
        if (port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        address.Port = std::stoul(port);
        if (address.Port == 0 || address.Port > 65535) {
            return false;
        }
    }
    // The library and the certificate's name check take the bare address, "::1" for "[::1]"; the
    // brackets stay in Shown.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    address.Host = host;
    // "ldapi" counts as well formed so that Connect can refuse it with a message of its own
    // instead of calling the address incorrect.
    return address.Scheme == "ldap" || address.Scheme == "ldaps" || address.Scheme == "ldapi";
}

// The authorities a server certificate may chain to beyond Windows' own
// trust store (those of --ca-file), and the name it must carry.
class TCertificateCheck {
public:
    // The store lives in memory and belongs to this object. It helps Windows build a chain, but
    // being in it does not make a root trusted; that is decided in Accepts.
    TCertificateCheck() : Store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr)) {}
    ~TCertificateCheck() {
        if (Store != nullptr) {
            CertCloseStore(Store, 0);
        }
    }
    TCertificateCheck(const TCertificateCheck&) = delete;
    TCertificateCheck& operator=(const TCertificateCheck&) = delete;

    // Adds each PEM certificate of `pem`; false when there is none.
    bool AddAuthorities(const std::string& pem) {
        static constexpr std::string_view Begin = "-----BEGIN CERTIFICATE-----";
        static constexpr std::string_view End = "-----END CERTIFICATE-----";
        bool added = false;
        // Each search starts one character past the previous BEGIN line, so a block that cannot be
        // decoded is passed over and the next one still read. A BEGIN without its END stops the
        // loop, and the certificates already added stay.
        for (std::size_t at = pem.find(Begin); at != std::string::npos;
             at = pem.find(Begin, at + 1)) {
            const std::size_t end = pem.find(End, at);
            if (end == std::string::npos) {
                break;
            }
            const std::string block = pem.substr(at, end + End.size() - at);
            DWORD size = 0;
            // The first call has no buffer and just asks for the size; the second one decodes into
            // a buffer of that size.
            if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                                      CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                                      nullptr)) {
                continue;
            }
            std::string der(size, '\0');
            if (CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                                     CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                                     &size, nullptr, nullptr) &&
                CertAddEncodedCertificateToStore(Store, X509_ASN_ENCODING,
                                                 reinterpret_cast<const BYTE*>(der.data()), size,
                                                 CERT_STORE_ADD_ALWAYS, nullptr)) {
                // Kept byte for byte for the comparison with the root in Accepts. The second call
                // sets the size to the bytes really written, hence the cut.
                Authorities.push_back(der.substr(0, size));
                added = true;
            }
        }
        return added;
    }

    // Whether the server's certificate is valid for `Host` and chains to an
    // authority of Windows' trust store or of --ca-file.
    bool Accepts(PCCERT_CONTEXT server) const {
        CERT_CHAIN_PARA parameters{};
        parameters.cbSize = sizeof parameters;
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        // Success here means that a chain was built, not that it is trusted: an unknown root or an
        // expired certificate still gives a chain, and the policy check gives the verdict. Store
        // is an additional place to look for issuers.
        if (!CertGetCertificateChain(nullptr, server, nullptr, Store, &parameters, 0, nullptr,
                                     &chain)) {
            return false;
        }
        // The strict check goes first, so a chain that Windows already trusts never needs the
        // list. The relaxed one runs only when the top of the chain is an authority the user gave.
        bool accepted = PolicyAccepts(chain, false);
        if (!accepted && chain->cChain > 0 && chain->rgpChain[0]->cElement > 0) {
            // An authority of --ca-file at the root, which Windows does not know.
            const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
            // The elements run from the server's certificate up to the root: with 3 elements, the
            // root is at index 2.
            const CERT_CONTEXT* root = simple->rgpElement[simple->cElement - 1]->pCertContext;
            const std::string encoded(reinterpret_cast<const char*>(root->pbCertEncoded),
                                      root->cbCertEncoded);
            for (const std::string& authority : Authorities) {
                // The whole encoding is compared, not the subject: another certificate bearing the
                // same name as a given authority does not match.
                if (authority == encoded) {
                    accepted = PolicyAccepts(chain, true);
                    break;
                }
            }
        }
        CertFreeCertificateChain(chain);
        return accepted;
    }

    std::wstring Host; // the name the certificate must carry
    // Set by the callback during the handshake and read afterwards by StartTls and FailTls, since
    // the library's own error code need not say that the certificate was the cause.
    bool Refused = false;

private:
    // The TLS server policy: the name, the dates, the use; the root unknown
    // to Windows passes only when `ownRoot`.
    bool PolicyAccepts(PCCERT_CHAIN_CONTEXT chain, bool ownRoot) const {
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
        ssl.cbSize = sizeof ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        // This flag forgives one thing, the unknown root. The name, the dates and the use are
        // still checked for an authority of --ca-file.
        ssl.fdwChecks = ownRoot ? SECURITY_FLAG_IGNORE_UNKNOWN_CA : 0;
        ssl.pwszServerName = const_cast<wchar_t*>(Host.c_str());
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        policy.pvExtraPolicyPara = &ssl;
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof status;
        // The function returns TRUE as soon as the policy could be evaluated, even when the
        // certificate fails it; the verdict is in dwError. Testing the return value alone would
        // accept bad certificates.
        return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) &&
               status.dwError == 0;
    }

    HCERTSTORE Store;
    std::vector<std::string> Authorities; // DER
};

// The check of each connection in its TLS set-up, found by its handle.
std::mutex ChecksMutex;
// The library hands the callback nothing but the handle, so this map leads back to the connection.
// It holds plain pointers to a member of each connection: an entry must be gone before its
// connection is destroyed, which the destructor sees to.
std::map<LDAP*, TCertificateCheck*> Checks;

// Called by wldap32 once the TLS handshake is made: the certificate is
// ours to check, and to free.
BOOLEAN __cdecl VerifyServerCertificate(PLDAP connection, PCCERT_CONTEXT* certificate) {
    PCCERT_CONTEXT server = *certificate;
    bool accepted = false;
    {
        // The lock is held through the whole check, so that the destructor, which takes the same
        // lock to erase the entry, cannot destroy the object while it is in use. A handle absent
        // from the map leaves the answer at refused.
        const std::lock_guard lock(ChecksMutex);
        const auto found = Checks.find(connection);
        if (found != Checks.end()) {
            accepted = found->second->Accepts(server);
            found->second->Refused = !accepted;
        }
    }
    CertFreeCertificateContext(server);
    return accepted ? TRUE : FALSE;
}

// Wine's wldap32 ends the process on a NEGOTIATE bind without explicit
// credentials (Wine 8): there it is refused instead.
bool RunningUnderWine() {
    // Wine's ntdll exports this function and Windows' does not. GetModuleHandleW adds no reference
    // to the module, so there is nothing to release.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Owns one result of the library, freed on whichever return the caller takes. The member's address
// is passed as an output argument, and a second result written over the first would leak it.
class TMessage {
public:
    ~TMessage() {
        if (Message != nullptr) {
            ldap_msgfree(Message);
        }
    }
    LDAPMessage* Message = nullptr;
};

// A connection through wldap32.
class TWldapConnection final : public TLdapConnection {
public:
    ~TWldapConnection() override {
        if (Ld != nullptr) {
            // The entry goes before ldap_unbind frees the handle. In the other order, a new
            // connection could be given the same handle value and register it, and this erase
            // would then remove the new connection's check.
            const std::lock_guard lock(ChecksMutex);
            Checks.erase(Ld);
        }
        if (Ld != nullptr) {
            ldap_unbind(Ld);
        }
    }

    // Connects and binds: 0, or a failure's status with Detail set.
    int Connect(const TDirectoryOptions& options, const TDeadline& deadline);
    std::string Detail;

    int TimeoutSeconds() const override { return Timeout; }
    // Deadline has a value only once Connect has begun; calling this earlier would read an empty
    // optional.
    const TDeadline& SetUpDeadline() const override { return *Deadline; }
    std::string ShownUri() const override { return Shown; }
    std::string Said(int ldapCode) const override;
    std::string IdentityAdvice() const override {
        return Win1252("identifiez-vous avec --bind-dn DOMAINE\\utilisateur, ou ouvrez la "
                       "session avec un compte du domaine.");
    }
    int Search(const TLdapSearch& search, TLdapPage& page) override;
    int SendModify(const std::string& dn, std::span<const TLdapChange> changes,
                   int& messageId) override;
    TLdapAnswer WaitFor(int messageId, long microseconds) override;
    void Abandon(int messageId) override { ldap_abandon(Ld, static_cast<ULONG>(messageId)); }

private:
    int Initialize(const TServerAddress& address);
    int StartTls();
    int BindNegotiate(const TDirectoryOptions& options, bool overTls);
    int BindSimple(const TDirectoryOptions& options);
    // Gives the next step of the set-up what is left of its time: wldap32
    // waits that long for each answer of a bind or of StartTLS.
    void GiveRemainingTime() {
        // Called again before each step because the time left shrinks: of 30 seconds, 12 spent on
        // connecting leave 18 for the bind.
        const ULONG seconds = static_cast<ULONG>(Deadline->RemainingSeconds());
        ldap_set_optionW(Ld, LDAP_OPT_TIMELIMIT, const_cast<ULONG*>(&seconds));
    }
    // "auprès de ldap://dc", or "auprès du domaine" when none is named.
    std::string Toward() const {
        // The test relies on the fallback text "du domaine" that Connect puts in Shown; changing
        // that text means changing this test too.
        return Win1252(Shown.starts_with("du ") ? "auprès " : "auprès de ") + Shown;
    }
    int Fail(int status, std::string detail) {
        Detail = std::move(detail);
        return status;
    }
    int FailOpen(ULONG ldapCode, const std::string& advice) {
        TOpenFailure failure = LdapOpenFailure(*this, static_cast<int>(ldapCode), advice);
        return Fail(failure.Status, std::move(failure.Detail));
    }
    // A refused certificate is said as such, whatever the library made of it.
    int FailTls(ULONG ldapCode) {
        // Refused is looked at before the code, which may be a general one such as a server down
        // and would send the user looking in the wrong place.
        if (Check.Refused) {
            return Fail(ErrorCertificateUntrusted,
                        Win1252("Le certificat du serveur ") + Shown +
                            Win1252(" n'est pas reconnu : il n'est signé par aucune autorité du "
                                    "magasin de Windows ni de --ca-file, ou ne porte pas ce nom."));
        }
        return FailOpen(ldapCode, {});
    }

    // Null until Initialize succeeds in creating the handle; the destructor and Said both allow
    // for a connection that failed before that.
    LDAP* Ld = nullptr;
    // Also the wait of a search that brings no deadline of its own.
    int Timeout = 30;
    // The end of the whole set-up: TCP, TLS, bind and the first search.
    std::optional<TDeadline> Deadline;
    std::string Shown;
    // Checks points at this member, so the connection must stay at one address while registered;
    // it is kept behind a unique_ptr, whose moves do not displace it.
    TCertificateCheck Check;
};

std::string TWldapConnection::Said(int ldapCode) const {
    std::string said;
    wchar_t* message = nullptr;
    // The server's own explanation is preferred, and the library's general text for the code is
    // used when there is none. The first is allocated and must be freed; the second belongs to the
    // library and must not be.
    if (Ld != nullptr && ldap_get_optionW(Ld, LDAP_OPT_SERVER_ERROR, &message) == LDAP_SUCCESS &&
        message != nullptr) {
        said = ProgramText(Utf8Text(message));
        ldap_memfreeW(message);
    }
    if (said.empty()) {
        if (const wchar_t* text = ldap_err2stringW(static_cast<ULONG>(ldapCode))) {
            said = ProgramText(Utf8Text(text));
        }
    }
    return SaidInMessage(std::move(said));
}

int TWldapConnection::Search(const TLdapSearch& search, TLdapPage& page) {
    // Emptied first, so that a failure never leaves the caller with the entries or the cookie of
    // an earlier page.
    page = TLdapPage{};
    std::vector<std::wstring> names;
    // The reserve is needed for correctness: attributes holds pointers into these strings, and a
    // growing vector would move them, leaving the pointers of short names dangling.
    names.reserve(search.Attributes.size());
    std::vector<PWCHAR> attributes;
    for (const char* attribute : search.Attributes) {
        names.push_back(WideText(attribute));
        attributes.push_back(names.back().data());
    }
    attributes.push_back(nullptr);
    PLDAPControlW pageControl = nullptr;
    if (search.PageSize > 0) {
        berval cookie{static_cast<ULONG>(search.Cookie.size()),
                      const_cast<char*>(search.Cookie.data())};
        // The first page has no cookie yet and passes null; later pages pass back what the server
        // gave. TRUE marks the control as critical, so a server that cannot page must refuse the
        // search rather than ignore the request.
        const ULONG code = ldap_create_page_controlW(Ld, static_cast<ULONG>(search.PageSize),
                                                     search.Cookie.empty() ? nullptr : &cookie,
                                                     TRUE, &pageControl);
        if (code != LDAP_SUCCESS) {
            return static_cast<int>(code);
        }
    }
    PLDAPControlW serverControls[] = {pageControl, nullptr};
    std::wstring base = WideText(std::string(search.Base));
    std::wstring filter = WideText(std::string(search.Filter));
    // Computed for each call: successive pages under one deadline share its time, while a search
    // without one gets the full Timeout each time.
    const TDeadline::TWait left = search.Deadline != nullptr ? search.Deadline->RemainingWait()
                                                             : TDeadline::TWait{Timeout, 0};
    l_timeval timeout{left.Seconds, left.Microseconds};
    TMessage result;
    ULONG code = ldap_search_ext_sW(
        Ld, base.data(), search.Subtree ? LDAP_SCOPE_SUBTREE : LDAP_SCOPE_BASE, filter.data(),
        attributes.data(), 0, pageControl != nullptr ? serverControls : nullptr, nullptr, &timeout,
        static_cast<ULONG>(search.SizeLimit), &result.Message);
    // Freed before the code is looked at, so the early returns below need not do it.
    if (pageControl != nullptr) {
        ldap_control_freeW(pageControl);
    }
    // Passing the size limit still brings the entries found so far. They are read as usual, and
    // the code is returned at the end so that the caller knows the list is incomplete.
    if (code != LDAP_SUCCESS && code != LDAP_SIZELIMIT_EXCEEDED) {
        return static_cast<int>(code);
    }
    if (result.Message == nullptr) {
        return LdapOther;
    }
    if (search.PageSize > 0) {
        ULONG resultCode = LDAP_SUCCESS;
        PLDAPControlW* controls = nullptr;
        // FALSE keeps the message alive, as the entries are still to be read from it and TMessage
        // frees it later. When the server sends no paging control back, the cookie stays empty, as
        // it does after the last page.
        if (ldap_parse_resultW(Ld, result.Message, &resultCode, nullptr, nullptr, nullptr,
                               &controls, FALSE) == LDAP_SUCCESS &&
            controls != nullptr) {
            ULONG estimate = 0;
            berval* cookie = nullptr;
            if (ldap_parse_page_controlW(Ld, controls, &estimate, &cookie) == LDAP_SUCCESS &&
                cookie != nullptr) {
                // Copied by length, since a cookie is opaque bytes and may contain zeros.
                page.Cookie.assign(cookie->bv_val != nullptr ? cookie->bv_val : "", cookie->bv_len);
                page.Estimate = estimate;
                ber_bvfree(cookie);
            }
            ldap_controls_freeW(controls);
        }
    }
    page.Entries.reserve(ldap_count_entries(Ld, result.Message));
    // The entries are positions inside the result, not allocations of their own; they are valid
    // while result lives and must not be freed one by one.
    for (LDAPMessage* entry = ldap_first_entry(Ld, result.Message); entry != nullptr;
         entry = ldap_next_entry(Ld, entry)) {
        TLdapEntry found;
        if (wchar_t* dn = ldap_get_dnW(Ld, entry)) {
            found.Dn = Utf8Text(dn);
            ldap_memfreeW(dn);
        }
        found.Values.reserve(names.size());
        // Values keeps the order of the attributes asked for. Of "cn" and "mail", an entry without
        // a mail gives two values, the second one unset, so the caller can rely on the index.
        // Where an attribute has several values, the first one is kept.
        for (std::wstring& name : names) {
            berval** values = ldap_get_values_lenW(Ld, entry, name.data());
            TDirectoryText value;
            if (values != nullptr && values[0] != nullptr) {
                value.emplace(values[0]->bv_val, values[0]->bv_len);
            }
            if (values != nullptr) {
                ldap_value_free_len(values);
            }
            found.Values.push_back(std::move(value));
        }
        page.Entries.push_back(std::move(found));
    }
    return static_cast<int>(code);
}

int TWldapConnection::SendModify(const std::string& dn, std::span<const TLdapChange> changes,
                                 int& messageId) {
    // The request is a web of pointers: each mod points to a name and a list, each list to a
    // value, each value to the caller's bytes. The vectors are reserved or sized beforehand
    // because one reallocation would break these links.
    std::vector<std::wstring> names;
    std::vector<berval> values;
    std::vector<std::array<berval*, 2>> valueLists(changes.size());
    std::vector<LDAPModW> mods;
    std::vector<LDAPModW*> modPointers;
    names.reserve(changes.size());
    values.reserve(changes.size());
    mods.reserve(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const TLdapChange& change = changes[i];
        names.push_back(WideText(change.Attribute));
        values.push_back(berval{static_cast<ULONG>(change.Value.size()),
                                const_cast<char*>(change.Value.data())});
        // The library finds the end of a value list by its null, hence two places for a single
        // value.
        valueLists[i] = {&values[i], nullptr};
        LDAPModW mod{};
        // LDAP_MOD_BVALUES makes the library read values with explicit lengths, matching the
        // modv_bvals member set below. A deletion that names a value removes that value and leaves
        // the attribute's others.
        mod.mod_op =
            static_cast<ULONG>((change.Add ? LDAP_MOD_ADD : LDAP_MOD_DELETE) | LDAP_MOD_BVALUES);
        mod.mod_type = names.back().data();
        mod.mod_vals.modv_bvals = valueLists[i].data();
        mods.push_back(mod);
        modPointers.push_back(&mods.back());
    }
    modPointers.push_back(nullptr);
    std::wstring target = WideText(dn);
    ULONG id = 0;
    // Returns once the request is sent, without waiting for the server. The request is encoded by
    // then, so the local buffers may go. The id, meaningful when the code is 0, is what WaitFor or
    // Abandon takes.
    const ULONG code =
        ldap_modify_extW(Ld, target.data(), modPointers.data(), nullptr, nullptr, &id);
    messageId = static_cast<int>(id);
    return static_cast<int>(code);
}

TLdapAnswer TWldapConnection::WaitFor(int messageId, long microseconds) {
    TLdapAnswer answer;
    TMessage result;
    // The wait in short steps: Wine's library, once several answers came in
    // one read, sees the next one only when a wait ends.
    constexpr long StepMicroseconds = 10000;
    ULONG kind = 0;
    // 25000 microseconds are waited as 10000, 10000 and 5000. With 0 or less the loop does not
    // run, and the answer goes back as it was constructed, as it does when nothing came in time.
    for (long waited = 0; kind == 0 && waited < microseconds; waited += StepMicroseconds) {
        const long step = std::min(StepMicroseconds, microseconds - waited);
        l_timeval wait{step / 1000000, step % 1000000};
        kind = ldap_result(Ld, static_cast<ULONG>(messageId), LDAP_MSG_ALL, &wait, &result.Message);
    }
    if (kind == 0) {
        return answer;
    }
    // ldap_result reports a failure as -1, which appears in this unsigned type as its largest
    // value.
    if (kind == static_cast<ULONG>(-1)) {
        answer.Kind = TLdapAnswer::Lost;
        answer.Code = static_cast<int>(LdapGetLastError());
        return answer;
    }
    answer.Kind = TLdapAnswer::Answered;
    ULONG code = LDAP_OTHER;
    wchar_t* said = nullptr;
    // The code is set again on failure because the parse may have written to it; a reply of
    // another kind, or an unreadable one, is thus never taken for a success.
    if (kind != LDAP_RES_MODIFY || ldap_parse_resultW(Ld, result.Message, &code, nullptr, &said,
                                                      nullptr, nullptr, FALSE) != LDAP_SUCCESS) {
        code = LDAP_OTHER;
    }
    answer.Code = static_cast<int>(code);
    if (said != nullptr) {
        answer.Said = Utf8Text(said);
        ldap_memfreeW(said);
    }
    return answer;
}

int TWldapConnection::Initialize(const TServerAddress& address) {
    const bool secure = address.Scheme == "ldaps";
    // Without a written port, 636 for ldaps and 389 for ldap.
    const ULONG port = address.Port != 0 ? address.Port : secure ? LDAP_SSL_PORT : LDAP_PORT;
    std::wstring host = WideText(address.Host);
    // No host: the library finds a domain controller of this computer's domain.
    wchar_t* name = address.Host.empty() ? nullptr : host.data();
    // Neither call contacts the server; ldap_connect does. The options and the certificate check
    // can therefore be put in place in between.
    Ld = secure ? ldap_sslinitW(name, port, 1) : ldap_initW(name, port);
    if (Ld == nullptr) {
        return FailOpen(LdapGetLastError(), {});
    }
    // The library starts at version 2 of the protocol, whereas StartTLS and the paging control
    // belong to version 3.
    const ULONG version = LDAP_VERSION3;
    ldap_set_optionW(Ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // Otherwise the library would follow a server's referrals to other servers by itself.
    ldap_set_optionW(Ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    {
        // Must come before ldap_connect: for ldaps the handshake takes place inside it, and the
        // callback refuses a handle it does not find in the map.
        const std::lock_guard lock(ChecksMutex);
        Checks[Ld] = &Check;
    }
    Check.Host = address.Host.empty() ? std::wstring() : host;
    // Every TLS certificate goes through the check; should the library not
    // take it, its own check against Windows' trust store still applies.
    ldap_set_optionW(Ld, LDAP_OPT_SERVER_CERTIFICATE,
                     reinterpret_cast<void*>(&VerifyServerCertificate));
    const TDeadline::TWait left = Deadline->RemainingWait();
    l_timeval timeout{left.Seconds, left.Microseconds};
    const ULONG code = ldap_connect(Ld, &timeout);
    if (code != LDAP_SUCCESS) {
        // Plain ldap has had no handshake yet, so a refused certificate can explain the failure
        // only for ldaps.
        return secure ? FailTls(code) : FailOpen(code, {});
    }
    return ErrorSuccess;
}

int TWldapConnection::StartTls() {
    GiveRemainingTime();
    ULONG serverSaid = 0;
    const ULONG code = ldap_start_tls_sW(Ld, &serverSaid, nullptr, nullptr, nullptr);
    if (code == LDAP_SUCCESS) {
        return ErrorSuccess;
    }
    // The order matters: a refused certificate first, whatever code came with it, then a server
    // that is gone. What remains is reported as the server declining StartTLS, with advice on
    // other ways to log on.
    if (Check.Refused) {
        return FailTls(code);
    }
    if (IsLdapServerDown(static_cast<int>(code))) {
        return FailOpen(code, {});
    }
    return Fail(ErrorUnsupportedFunction,
                Win1252("Le serveur ") + Shown + Win1252(" refuse StartTLS") +
                    Said(static_cast<int>(code)) +
                    Win1252(" : un mot de passe n'y passe pas en clair ; essayez ldaps://, ou "
                            "une identité DOMAINE\\utilisateur (NEGOTIATE)."));
}

int TWldapConnection::BindNegotiate(const TDirectoryOptions& options, bool overTls) {
    // Signed and sealed by NEGOTIATE itself, unless TLS already protects the
    // connection (the server then refuses both together).
    if (!overTls) {
        // Both have to be set before the bind, which is where the protection is negotiated.
        ldap_set_optionW(Ld, LDAP_OPT_SIGN, LDAP_OPT_ON);
        ldap_set_optionW(Ld, LDAP_OPT_ENCRYPT, LDAP_OPT_ON);
    }
    GiveRemainingTime();
    ULONG code = LDAP_SUCCESS;
    if (options.BindDn.empty()) {
        if (RunningUnderWine()) {
            return Fail(ErrorNoCredentials,
                        Win1252("Sous Wine, l'identité de la session ne peut pas servir ") +
                            Toward() +
                            Win1252(" : identifiez-vous avec --bind-dn "
                                    "DOMAINE\\utilisateur ou --bind-dn DN."));
        }
        // The logged-on user's own credentials.
        code = ldap_bind_sW(Ld, nullptr, nullptr, LDAP_AUTH_NEGOTIATE);
        // Of the failures, only a server down goes on to the general report at the end; the others
        // are put down to the session's identity, as no name was given that could be wrong.
        if (code != LDAP_SUCCESS && !IsLdapServerDown(static_cast<int>(code))) {
            return Fail(ErrorNoCredentials,
                        Win1252("Le serveur ") + Shown +
                            Win1252(" refuse l'identité de cette session Windows") +
                            Said(static_cast<int>(code)) +
                            Win1252(" : ouvrez la session avec un compte du domaine, ou "
                                    "identifiez-vous avec --bind-dn DOMAINE\\utilisateur."));
        }
    } else {
        // DOMAIN\user, or user@domain and no domain.
        const std::string& name = options.BindDn;
        // "CORP\ana" gives the domain "CORP" and the user "ana"; "ana@corp" has no backslash and
        // goes whole as the user, with an empty domain.
        const std::size_t slash = name.find('\\');
        std::wstring domain =
            WideText(slash == std::string::npos ? std::string() : name.substr(0, slash));
        std::wstring user = WideText(slash == std::string::npos ? name : name.substr(slash + 1));
        TWideSecret password(options.Password);
        // The structure only points to the strings above, which must outlive the bind; the call is
        // synchronous, so they do. The lengths count characters, not bytes, and leave out the
        // final zero.
        SEC_WINNT_AUTH_IDENTITY_W identity{};
        identity.User = reinterpret_cast<unsigned short*>(user.data());
        identity.UserLength = static_cast<unsigned long>(user.size());
        identity.Domain = reinterpret_cast<unsigned short*>(domain.data());
        identity.DomainLength = static_cast<unsigned long>(domain.size());
        identity.Password = reinterpret_cast<unsigned short*>(password.Text.data());
        identity.PasswordLength = static_cast<unsigned long>(password.Text.size());
        identity.Flags = SEC_WINNT_AUTH_IDENTITY_UNICODE;
        // For NEGOTIATE the identity travels in the credentials argument, cast to a string
        // pointer, and the DN stays null.
        code = ldap_bind_sW(Ld, nullptr, reinterpret_cast<PWCHAR>(&identity), LDAP_AUTH_NEGOTIATE);
        if (code == LDAP_INVALID_CREDENTIALS) {
            return FailOpen(code, CredentialsAdvice(options.BindDn));
        }
    }
    if (code == LDAP_LOCAL_ERROR || code == LDAP_AUTH_UNKNOWN) {
        return Fail(ErrorDsAuthMethodNotSupported,
                    Win1252("Ce poste ne peut pas s'identifier par NEGOTIATE ") + Toward() +
                        Said(static_cast<int>(code)) +
                        Win1252(" : identifiez-vous avec --bind-dn DN sur ldaps://."));
    }
    return code == LDAP_SUCCESS ? ErrorSuccess : FailOpen(code, {});
}

int TWldapConnection::BindSimple(const TDirectoryOptions& options) {
    // A server may answer such a bind with success although no password was proved, so it would
    // look like a logon as the given DN.
    if (options.Password.empty()) { // it would bind anonymously
        return Fail(ErrorLogonFailure,
                    Win1252("Le mot de passe est vide : donnez celui de --bind-dn."));
    }
    std::wstring dn = WideText(options.BindDn);
    TWideSecret password(options.Password);
    GiveRemainingTime();
    // The password crosses the connection as it is, so the caller must have TLS in place: Connect
    // comes here over ldaps or after StartTls has succeeded.
    const ULONG code = ldap_simple_bind_sW(Ld, dn.data(), password.Text.data());
    if (code == LDAP_INVALID_CREDENTIALS) {
        return FailOpen(code, CredentialsAdvice(options.BindDn));
    }
    return code == LDAP_SUCCESS ? ErrorSuccess : FailOpen(code, {});
}

int TWldapConnection::Connect(const TDirectoryOptions& options, const TDeadline& deadline) {
    Timeout = deadline.Seconds();
    // Set before anything can fail or wait, since the steps below read it; the time of each one
    // comes out of the same total.
    Deadline.emplace(deadline);
    TServerAddress address;
    // With no directory given, the address keeps this scheme, an empty host and port 0, which
    // Initialize turns into a search for a domain controller.
    address.Scheme = "ldap";
    if (!options.Directory.empty() && !ParseAddress(options.Directory, address)) {
        return Fail(ErrorNotSupported, Win1252("Adresse d'annuaire incorrecte : ") +
                                           ProgramText(options.Directory) +
                                           Win1252(" (ldap://serveur ou ldaps://serveur)."));
    }
    if (address.Scheme == "ldapi") {
        return Fail(ErrorNotSupported,
                    Win1252("Les adresses ldapi:// (") + ProgramText(options.Directory) +
                        Win1252(") n'existent que sous Linux : donnez ldap://serveur ou "
                                "ldaps://serveur, ou aucune adresse pour le domaine de cet "
                                "ordinateur."));
    }
    // Settled before the first step that can fail on the network, as the messages quote it. A
    // computer outside a domain has no name to show, hence the fallback.
    Shown = address.Host.empty() ? ConfiguredLdapDirectory() : ProgramText(address.Shown);
    if (Shown.empty()) {
        Shown = Win1252("du domaine");
    }
    if (!options.TlsCaFile.empty()) {
        std::string authorities;
        const int status = ReadWholeFile(options.TlsCaFile, authorities);
        if (status != ErrorSuccess) {
            return Fail(status,
                        Win1252("Le fichier d'autorité de --ca-file, ") +
                            ProgramText(options.TlsCaFile) +
                            Win1252(", ne peut pas être lu : donnez le certificat (PEM ou DER) "
                                    "de l'autorité qui a signé celui du serveur."));
        }
        // The authorities must be in place before Initialize, where the handshake of ldaps already
        // needs them. A file without one usable certificate stops the set-up rather than being
        // ignored.
        if (!Check.AddAuthorities(AuthoritiesAsPem(authorities))) {
            return Fail(ErrorInvalidData,
                        Win1252("Les autorités de confiance (") + ProgramText(options.TlsCaFile) +
                            Win1252(") ne sont pas des certificats PEM ou DER lisibles : corrigez "
                                    "--ca-file."));
        }
    }

    // The identity: a name with '=' is a DN, for a simple bind; any other
    // (DOMAIN\user, user@domain) is NEGOTIATE's, as is no name at all.
    TBindMechanism mechanism = options.Mechanism;
    // "cn=app,dc=corp" contains '=' and leads to a simple bind; "CORP\ana", "ana@corp" and an
    // empty name lead to NEGOTIATE. An explicitly chosen mechanism skips this guess.
    if (mechanism == TBindMechanism::Automatic) {
        mechanism = options.BindDn.find('=') != std::string::npos ? TBindMechanism::Simple
                                                                  : TBindMechanism::Gssapi;
    }
    if (mechanism == TBindMechanism::External) {
        return Fail(ErrorDsAuthMethodNotSupported,
                    Win1252("Le mécanisme EXTERNAL n'existe que sous Linux : ne donnez pas "
                            "--mechanism pour l'identité de cette session, ou identifiez-vous "
                            "avec --bind-dn."));
    }
    if (!address.Host.empty()) { // said as such, rather than as a server down
        std::string detail;
        if (const int status = CheckServerName(address.Host, *Deadline, detail);
            status != ErrorSuccess) {
            return Fail(status, std::move(detail));
        }
    }
    int status = Initialize(address);
    if (status != ErrorSuccess) {
        return status;
    }
    const bool secure = address.Scheme == "ldaps";
    if (mechanism == TBindMechanism::Gssapi) {
        return BindNegotiate(options, secure);
    }
    if (mechanism == TBindMechanism::Simple) {
        // A password leaves this process only encrypted.
        if (!secure && (status = StartTls()) != ErrorSuccess) {
            return status;
        }
        return BindSimple(options);
    }
    GiveRemainingTime();
    // Reached when the mechanism is none of those handled above; null for both name and password
    // makes the bind anonymous.
    const ULONG code = ldap_simple_bind_sW(Ld, nullptr, nullptr); // anonymous
    return code == LDAP_SUCCESS ? ErrorSuccess : FailOpen(code, {});
}

} // namespace

std::string ConfiguredLdapDirectory() {
    wchar_t domain[256];
    // Counted in characters, not bytes. On success the call replaces it with the length of the
    // name without the final zero, and 0 means that the computer belongs to no DNS domain.
    DWORD size = sizeof domain / sizeof domain[0];
    if (!GetComputerNameExW(ComputerNameDnsDomain, domain, &size) || size == 0) {
        return {};
    }
    return ProgramText(Utf8Text(domain, size));
}

namespace {

// A connection's set-up, made on a thread of its own: Wine's library takes
// no timeout for the connection and the bind, and would wait for a silent
// server forever. The set-up left behind at the deadline ends by itself, and
// its copy of the password is wiped then.
struct TSetUp {
    std::mutex Mutex;
    std::condition_variable Over;
    // Written and read under Mutex. It covers a set-up that ends before the wait begins, and a
    // wake-up that comes without a notification.
    bool Done = false;
    int Status = ErrorSuccess;
    TDirectoryOptions Options;
    // The worker thread's alone until Done is set; after that it belongs to the waiting side,
    // which takes the connection or its Detail.
    std::unique_ptr<TWldapConnection> Made = std::make_unique<TWldapConnection>();
};

} // namespace

int OpenLdapConnection(const TDirectoryOptions& options,
                       std::unique_ptr<TLdapConnection>& connection, std::string& detail) {
    // 0 or a negative number of seconds means the default of 30.
    const TDeadline deadline(options.TimeoutSeconds > 0 ? options.TimeoutSeconds : 30);
    const auto setUp = std::make_shared<TSetUp>();
    // A copy, because the thread may still be running after this function has returned and the
    // caller's options are gone.
    setUp->Options = options;
    // The captured pointer keeps the set-up alive for as long as the thread needs it, whichever
    // side ends last. Detached, since joining a thread stuck on a silent server would wait past
    // the deadline.
    std::thread([setUp, deadline] {
        const int status = setUp->Made->Connect(setUp->Options, deadline);
        // Wiped before Done is announced, so a caller that sees the set-up finished knows that
        // this copy is gone.
        WipeSecret(setUp->Options.Password);
        const std::lock_guard lock(setUp->Mutex);
        setUp->Status = status;
        setUp->Done = true;
        setUp->Over.notify_all();
    }).detach();
    std::unique_lock lock(setUp->Mutex);
    // Windows' own waits, given the same deadline, end first.
    const auto grace = std::chrono::seconds(1);
    // With 30 seconds allowed, this gives up after 31. The predicate's result tells the two ends
    // apart: false means the set-up is still running.
    if (!setUp->Over.wait_until(lock, deadline.At() + grace, [&] { return setUp->Done; })) {
        // The message is built from the caller's own options and not from the set-up, which the
        // thread may still be using and changing.
        const std::string& given = options.Directory;
        detail =
            Win1252("Le serveur ") + (given.empty() ? Win1252("du domaine") : ProgramText(given)) +
            Win1252(" n'a pas répondu dans le délai de ") + std::to_string(deadline.Seconds()) +
            Win1252(" s : vérifiez son nom et son port, et qu'il fonctionne, ou donnez "
                    "plus de temps avec --timeout.");
        return ErrorTimeout;
    }
    if (setUp->Status != ErrorSuccess) {
        detail = std::move(setUp->Made->Detail);
        return setUp->Status;
    }
    // Takes the connection out of the set-up, so that when the thread drops the last reference,
    // nothing that is in use is destroyed. After a timeout it is still inside, and is closed at
    // that moment.
    connection = std::move(setUp->Made);
    return ErrorSuccess;
}
