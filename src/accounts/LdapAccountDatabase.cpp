// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdapAccountDatabase.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include <lber.h>
#include <ldap.h>

#include "accounts/SecretMemory.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

// libldap waits for a TLS handshake given a network timeout on a
// non-blocking socket, in a loop that spins while the server stalls and may
// never end. The handshake is made blocking instead, and this watchdog shuts
// the socket down once the wait is over, which ends it with an error.
class TConnectWatchdog {
public:
    TConnectWatchdog(LDAP* ld, int seconds) : Seconds(seconds) {
        Callback.lc_add = Added;
        Callback.lc_del = Removed;
        Callback.lc_arg = this;
        ldap_set_option(ld, LDAP_OPT_CONNECT_CB, &Callback);
    }
    ~TConnectWatchdog() { Disarm(); }
    TConnectWatchdog(const TConnectWatchdog&) = delete;
    TConnectWatchdog& operator=(const TConnectWatchdog&) = delete;

    // The set-up is over: the socket is left alone from now on.
    void Disarm() {
        {
            const std::lock_guard lock(Mutex);
            Done = true;
        }
        Wake.notify_all();
        if (Watcher.joinable()) {
            Watcher.join();
        }
    }

private:
    static int Added(LDAP* ld, Sockbuf* sb, LDAPURLDesc*, sockaddr*, ldap_conncb* callback) {
        auto* self = static_cast<TConnectWatchdog*>(callback->lc_arg);
        int fd = -1;
        ber_sockbuf_ctrl(sb, LBER_SB_OPT_GET_FD, &fd);
        const timeval blocking{-1, 0};
        ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &blocking);
        const std::lock_guard lock(self->Mutex);
        if (fd >= 0 && !self->Done && !self->Watcher.joinable()) {
            self->Watcher = std::thread([self, fd] { self->Watch(fd); });
        }
        return 0;
    }
    static void Removed(LDAP*, Sockbuf*, ldap_conncb*) {}

    void Watch(int fd) {
        std::unique_lock lock(Mutex);
        if (!Wake.wait_for(lock, std::chrono::seconds(Seconds), [this] { return Done; })) {
            shutdown(fd, SHUT_RDWR);
        }
    }

    int Seconds;
    ldap_conncb Callback{};
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Done = false;
    std::thread Watcher;
};

namespace {

// How long one wait for a write's answer lasts before the listener is asked
// again: a cancel is heard within it.
constexpr long WaitSliceMicroseconds = 200000;

constexpr const char* NormalAccountFilter =
    "(&(objectClass=user)(userAccountControl:1.2.840.113556.1.4.803:=512))";

constexpr const char* AccountAttributes[] = {"sAMAccountName", "displayName",        "comment",
                                             "description",    "userAccountControl", nullptr};

// The Windows status for an LDAP result code.
int StatusOf(int ldapCode) {
    switch (ldapCode) {
    case LDAP_SUCCESS:
        return ErrorSuccess;
    case LDAP_SERVER_DOWN:
    case LDAP_CONNECT_ERROR:
        return ErrorRpcServerUnavailable;
    case LDAP_TIMEOUT:
    case LDAP_TIMELIMIT_EXCEEDED:
        return ErrorTimeout;
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_LOCAL_ERROR: // a SASL mechanism without credentials
        return ErrorLogonFailure;
    case LDAP_INSUFFICIENT_ACCESS:
    case LDAP_UNWILLING_TO_PERFORM:
        return ErrorAccessDenied;
    case LDAP_STRONG_AUTH_REQUIRED:
    case LDAP_CONFIDENTIALITY_REQUIRED:
        return ErrorDsStrongAuthRequired;
    case LDAP_NO_SUCH_OBJECT:
        return NerrUserNotFound;
    case LDAP_NO_SUCH_ATTRIBUTE:
    case LDAP_TYPE_OR_VALUE_EXISTS:
        return ErrorRevisionMismatch;
    case LDAP_BUSY:
    case LDAP_UNAVAILABLE:
        return ErrorDsBusy;
    case LDAP_NO_MEMORY:
        return ErrorNotEnoughMemory;
    case LDAP_AUTH_METHOD_NOT_SUPPORTED:
    case LDAP_NOT_SUPPORTED:
    case LDAP_UNAVAILABLE_CRITICAL_EXTENSION:
        return ErrorNotSupported;
    case LDAP_PARAM_ERROR:
    case LDAP_CONSTRAINT_VIOLATION:
    case LDAP_INVALID_SYNTAX:
    case LDAP_FILTER_ERROR:
        return ErrorInvalidParameter;
    default:
        return ErrorGenFailure;
    }
}

bool IsServerDown(int ldapCode) {
    return ldapCode == LDAP_SERVER_DOWN || ldapCode == LDAP_CONNECT_ERROR;
}

// At open, a server that cannot be reached is a server down.
int OpenStatusOf(int ldapCode) {
    return IsServerDown(ldapCode) ? ErrorDsServerDown : StatusOf(ldapCode);
}

// A text of libldap or of the server (UTF-8) as program text.
std::string ProgramText(const char* utf8) {
    return utf8 == nullptr ? std::string() : Utf8ToWindows1252Exact(utf8);
}

// A list of URIs as libldap gives it ("ldap://host:389/??base ..."), each
// cut after its server: what a person wrote or would write.
std::string ShownUri(const char* uris) {
    std::string shown;
    std::string_view rest = uris != nullptr ? uris : "";
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(' '), rest.size());
        std::string_view one = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        const std::size_t server = one.find("://");
        if (server != std::string_view::npos) {
            one = one.substr(0, std::min(one.find('/', server + 3), one.size()));
        }
        if (!one.empty()) {
            shown += (shown.empty() ? "" : " ") + std::string(one);
        }
    }
    return shown;
}

// The URI the handle connects to, as program text.
std::string UriOf(LDAP* ld) {
    char* uri = nullptr;
    ldap_get_option(ld, LDAP_OPT_URI, &uri);
    std::string text = ProgramText(ShownUri(uri).c_str());
    ldap_memfree(uri);
    return text;
}

// What the server (or libldap) said of `ldapCode`, in parentheses with a
// space before, for a message.
std::string SaidOf(LDAP* ld, int ldapCode) {
    char* message = nullptr;
    ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &message);
    std::string said = ProgramText(message);
    ldap_memfree(message);
    if (said.empty()) {
        said = ProgramText(ldap_err2string(ldapCode));
    }
    return said.empty() ? std::string() : " (" + said + ")";
}

// A file holding the authorities of two files, gone with this object.
class TCombinedAuthorities {
public:
    TCombinedAuthorities(const std::string& first, const std::string& second) {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                           "/concordix-ca-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            return;
        }
        const std::string both = first + "\n" + second + "\n";
        const bool written =
            write(fd, both.data(), both.size()) == static_cast<ssize_t>(both.size());
        close(fd);
        Path = std::move(name);
        if (!written) {
            unlink(Path.c_str());
            Path.clear();
        }
    }
    ~TCombinedAuthorities() {
        if (!Path.empty()) {
            unlink(Path.c_str());
        }
    }
    TCombinedAuthorities(const TCombinedAuthorities&) = delete;
    TCombinedAuthorities& operator=(const TCombinedAuthorities&) = delete;
    std::string Path; // empty when it could not be written
};

// A libldap string option of the settings it read (ldap.conf, ldaprc,
// LDAPTLS_*), empty where none is set.
std::string GlobalOption(int option) {
    char* value = nullptr;
    if (ldap_get_option(nullptr, option, &value) != LDAP_OPT_SUCCESS || value == nullptr) {
        return {};
    }
    std::string text = value;
    ldap_memfree(value);
    return text;
}

// The members of Cyrus SASL's sasl_interact_t, whose layout is fixed.
struct TSaslInteract {
    unsigned long id;
    const char* challenge;
    const char* prompt;
    const char* defresult;
    const void* result;
    unsigned len;
};

// EXTERNAL and GSSAPI need no answer of ours: each prompt takes its default.
int SaslDefaults(LDAP*, unsigned, void*, void* prompts) {
    for (auto* prompt = static_cast<TSaslInteract*>(prompts); prompt->id != 0; ++prompt) {
        const char* answer = prompt->defresult != nullptr ? prompt->defresult : "";
        prompt->result = answer;
        prompt->len = static_cast<unsigned>(std::strlen(answer));
    }
    return LDAP_SUCCESS;
}

// The scheme of the URI the handle will connect to, in lower case.
std::string SchemeOf(LDAP* ld) {
    char* uri = nullptr;
    ldap_get_option(ld, LDAP_OPT_URI, &uri);
    std::string scheme;
    LDAPURLDesc* description = nullptr;
    if (uri != nullptr && ldap_url_parse(uri, &description) == LDAP_URL_SUCCESS) {
        scheme = description->lud_scheme != nullptr ? description->lud_scheme : "";
        ldap_free_urldesc(description);
    }
    ldap_memfree(uri);
    for (char& c : scheme) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

// Whether the handle's connection ends on this computer, judged by the
// connected socket's peer address (127.0.0.0/8, ::1, or a local socket),
// never by the name that was given: a name can point anywhere.
bool ConnectedToLoopback(LDAP* ld) {
    int fd = -1;
    if (ldap_get_option(ld, LDAP_OPT_DESC, &fd) != LDAP_OPT_SUCCESS || fd < 0) {
        return false;
    }
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
        return false;
    }
    switch (peer.ss_family) {
    case AF_UNIX:
        return true;
    case AF_INET:
        return (ntohl(reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr.s_addr) >> 24) == 127;
    case AF_INET6: {
        const in6_addr& address = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&address) ||
               (IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127);
    }
    default:
        return false;
    }
}

// Whether TLS with the handle's server works once its certificate goes
// unchecked: then the certificate is what failed. The probe sends nothing
// but the TLS handshake.
bool OnlyTheCertificateFails(LDAP* ld, bool startTls, int timeoutSeconds) {
    char* uri = nullptr;
    ldap_get_option(ld, LDAP_OPT_URI, &uri);
    LDAP* probe = nullptr;
    const int initialized = ldap_initialize(&probe, uri);
    std::unique_ptr<TConnectWatchdog> watchdog;
    ldap_memfree(uri);
    if (initialized != LDAP_SUCCESS) {
        return false;
    }
    const int version = LDAP_VERSION3;
    const int never = LDAP_OPT_X_TLS_NEVER;
    const int newContext = 0;
    const timeval timeout{timeoutSeconds, 0};
    ldap_set_option(probe, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(probe, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(probe, LDAP_OPT_TIMEOUT, &timeout);
    watchdog = std::make_unique<TConnectWatchdog>(probe, timeoutSeconds);
    int code =
        ldap_set_option(probe, LDAP_OPT_X_TLS_REQUIRE_CERT, &never) == LDAP_OPT_SUCCESS &&
                ldap_set_option(probe, LDAP_OPT_X_TLS_NEWCTX, &newContext) == LDAP_OPT_SUCCESS
            ? LDAP_SUCCESS
            : LDAP_OTHER;
    if (code == LDAP_SUCCESS) {
        code = startTls ? ldap_start_tls_s(probe, nullptr, nullptr) : ldap_connect(probe);
    }
    watchdog->Disarm();
    ldap_unbind_ext_s(probe, nullptr, nullptr);
    return code == LDAP_SUCCESS;
}

// A libldap timeout option in whole seconds (at least 1), 0 where none is set.
int SecondsOf(LDAP* ld, int option) {
    timeval* value = nullptr;
    int seconds = 0;
    if (ldap_get_option(ld, option, &value) == LDAP_OPT_SUCCESS && value != nullptr) {
        if (value->tv_sec > 0 || value->tv_usec > 0) {
            seconds = static_cast<int>(std::max<long>(1, value->tv_sec));
        }
        ldap_memfree(value);
    }
    return seconds;
}

TDirectoryText FirstValue(LDAP* ld, LDAPMessage* entry, const char* attribute) {
    berval** values = ldap_get_values_len(ld, entry, attribute);
    if (values == nullptr) {
        return std::nullopt;
    }
    TDirectoryText result;
    if (values[0] != nullptr) {
        result.emplace(values[0]->bv_val, values[0]->bv_len);
    }
    ldap_value_free_len(values);
    return result;
}

bool ToAccount(LDAP* ld, LDAPMessage* entry, TUserInfo3& info) {
    info = TUserInfo3{};
    info.Name = FirstValue(ld, entry, "sAMAccountName");
    if (!info.Name) {
        return false;
    }
    info.FullName = FirstValue(ld, entry, "displayName");
    info.UsrComment = FirstValue(ld, entry, "comment");
    info.Comment = FirstValue(ld, entry, "description");
    if (const TDirectoryText flags = FirstValue(ld, entry, "userAccountControl")) {
        info.Flags = static_cast<std::uint32_t>(std::strtoll(flags->c_str(), nullptr, 10));
    }
    return true;
}

// The first result code of a search, or the code of its final result.
int ResultCode(LDAP* ld, int searchCode, LDAPMessage* result, LDAPControl*** controls) {
    if (result == nullptr) {
        return searchCode != LDAP_SUCCESS ? searchCode : LDAP_OTHER;
    }
    int code = LDAP_SUCCESS;
    const int parsed = ldap_parse_result(ld, result, &code, nullptr, nullptr, nullptr, controls, 0);
    if (parsed != LDAP_SUCCESS) {
        return parsed;
    }
    return code;
}

class TMessage {
public:
    ~TMessage() {
        if (message != nullptr) {
            ldap_msgfree(message);
        }
    }
    LDAPMessage* message = nullptr;
};

} // namespace

TLdapAccountDatabase::TLdapAccountDatabase() = default;

std::string TLdapAccountDatabase::ConfiguredUri() {
    char* uri = nullptr;
    ldap_get_option(nullptr, LDAP_OPT_URI, &uri);
    const std::string text = ShownUri(uri);
    ldap_memfree(uri);
    // libldap's own fallback, which no one configured.
    if (SameTextAscii(text, "ldap://localhost") || SameTextAscii(text, "ldap://localhost:389")) {
        return {};
    }
    return text;
}

TLdapAccountDatabase::~TLdapAccountDatabase() {
    if (Watchdog) {
        Watchdog->Disarm();
    }
    if (Ld != nullptr) {
        ldap_unbind_ext_s(Ld, nullptr, nullptr);
    }
}

int TLdapAccountDatabase::Open(TDirectoryOptions options,
                               std::unique_ptr<TAccountDatabase>& database, std::string* detail) {
    // libldap writes to its socket with plain write(): a server that goes
    // away must give a status, not end the program with SIGPIPE.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        signal(SIGPIPE, SIG_IGN);
    }
    std::unique_ptr<TLdapAccountDatabase> self(new TLdapAccountDatabase());
    self->PageSize = options.PageSize == 0 || options.PageSize > 100000
                         ? 1000
                         : static_cast<int>(options.PageSize);
    const int status = self->Connect(options);
    if (self->Watchdog) {
        self->Watchdog->Disarm();
    }
    WipeSecret(options.Password);
    if (status != ErrorSuccess) {
        if (detail != nullptr) {
            *detail = std::move(self->Detail);
        }
        return status;
    }
    database = std::move(self);
    return ErrorSuccess;
}

int TLdapAccountDatabase::InitializeHandle(const TDirectoryOptions& options) {
    if (Watchdog) {
        Watchdog->Disarm(); // before the socket closes and its number is reused
    }
    if (Ld != nullptr) {
        ldap_unbind_ext_s(Ld, nullptr, nullptr);
        Ld = nullptr;
    }
    // An empty directory leaves the choice to libldap's defaults (ldap.conf, LDAPURI).
    const char* uri = options.Directory.empty() ? nullptr : options.Directory.c_str();
    int code = ldap_initialize(&Ld, uri);
    if (code != LDAP_SUCCESS) {
        return Fail(code == LDAP_PARAM_ERROR ? ErrorNotSupported : OpenStatusOf(code),
                    Win1252("Adresse d'annuaire incorrecte : ") + ProgramText(uri) +
                        Win1252(" (ldap://serveur, ldaps://serveur ou ldapi://socket)."));
    }
    const int version = LDAP_VERSION3;
    ldap_set_option(Ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(Ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // A timeout given wins; otherwise ldap.conf's, which libldap has read.
    const int network = SecondsOf(Ld, LDAP_OPT_NETWORK_TIMEOUT);
    const int operation = SecondsOf(Ld, LDAP_OPT_TIMEOUT);
    const bool given = options.TimeoutSeconds > 0;
    TimeoutSeconds = given ? options.TimeoutSeconds : operation > 0 ? operation : 30;
    const timeval timeout{TimeoutSeconds, 0};
    if (given || network == 0) {
        ldap_set_option(Ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    }
    if (given || operation == 0) {
        ldap_set_option(Ld, LDAP_OPT_TIMEOUT, &timeout);
    }
    Watchdog = std::make_unique<TConnectWatchdog>(Ld, TimeoutSeconds);
    return SetUpTls(options);
}

int TLdapAccountDatabase::SetUpTls(const TDirectoryOptions& options) {
    // A new handle gets none of the TLS files libldap read (ldap.conf, an
    // ldaprc, LDAPTLS_*), only the shared context made from them. The
    // handle's own context, which forces the certificate check, is made from
    // them again here, and --ca-file's authorities are added to theirs. They
    // may add authorities to trust, never turn the check off.
    for (const int option : {LDAP_OPT_X_TLS_CACERTDIR, LDAP_OPT_X_TLS_CRLFILE}) {
        const std::string value = GlobalOption(option);
        if (!value.empty()) {
            ldap_set_option(Ld, option, value.c_str());
        }
    }
    const std::string certificate = GlobalOption(LDAP_OPT_X_TLS_CERTFILE);
    const std::string key = GlobalOption(LDAP_OPT_X_TLS_KEYFILE);
    if (!certificate.empty() && !key.empty()) { // a client certificate, for EXTERNAL
        ldap_set_option(Ld, LDAP_OPT_X_TLS_CERTFILE, certificate.c_str());
        ldap_set_option(Ld, LDAP_OPT_X_TLS_KEYFILE, key.c_str());
    }
    const std::string settingsFile = GlobalOption(LDAP_OPT_X_TLS_CACERTFILE);
    std::string authorities = settingsFile;
    std::unique_ptr<TCombinedAuthorities> combined;
    if (!options.TlsCaFile.empty()) {
        std::string given;
        const int status = ReadWholeFile(options.TlsCaFile, given);
        if (status != ErrorSuccess) {
            return Fail(status, Win1252("Le fichier d'autorité de --ca-file, ") +
                                    ProgramText(options.TlsCaFile.c_str()) +
                                    Win1252(", ne peut pas être lu : donnez le certificat (PEM) "
                                            "de l'autorité qui a signé celui du serveur."));
        }
        authorities = options.TlsCaFile;
        std::string theirs;
        if (!settingsFile.empty() && ReadWholeFile(settingsFile, theirs) == ErrorSuccess) {
            combined = std::make_unique<TCombinedAuthorities>(theirs, given);
            if (!combined->Path.empty()) {
                authorities = combined->Path;
            }
        }
    }
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int newContext = 0; // the context is made, and the files read, now
    if ((!authorities.empty() &&
         ldap_set_option(Ld, LDAP_OPT_X_TLS_CACERTFILE, authorities.c_str()) != LDAP_OPT_SUCCESS) ||
        ldap_set_option(Ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand) != LDAP_OPT_SUCCESS ||
        ldap_set_option(Ld, LDAP_OPT_X_TLS_NEWCTX, &newContext) != LDAP_OPT_SUCCESS) {
        return Fail(ErrorInvalidData,
                    Win1252("Les autorités de confiance (") + ProgramText(authorities.c_str()) +
                        Win1252(") ne sont pas des certificats PEM lisibles : corrigez --ca-file "
                                "ou TLS_CACERT dans ldap.conf."));
    }
    return ErrorSuccess;
}

TBindMechanism LdapiDefaultMechanism(const std::vector<std::string>& offered) {
    const bool external = std::any_of(offered.begin(), offered.end(), [](const std::string& name) {
        return SameTextAscii(name, "EXTERNAL");
    });
    return external ? TBindMechanism::External : TBindMechanism::Anonymous;
}

int TLdapAccountDatabase::Fail(int status, std::string detail) {
    Detail = std::move(detail);
    return status;
}

int TLdapAccountDatabase::FailOpen(int ldapCode, const std::string& advice) {
    const std::string uri = UriOf(Ld);
    if (IsServerDown(ldapCode)) {
        return Fail(ErrorDsServerDown,
                    Win1252("Le serveur ") + uri + Win1252(" ne répond pas") +
                        SaidOf(Ld, ldapCode) +
                        Win1252(" : vérifiez son nom et son port, et qu'il fonctionne."));
    }
    return Fail(OpenStatusOf(ldapCode), Win1252("Le serveur ") + uri + Win1252(" a répondu") +
                                            SaidOf(Ld, ldapCode) +
                                            (advice.empty() ? "." : " : " + advice));
}

int TLdapAccountDatabase::ReadOfferedMechanisms(std::vector<std::string>& offered) {
    const char* attributes[] = {"supportedSASLMechanisms", nullptr};
    TMessage result;
    timeval timeout{TimeoutSeconds, 0};
    const int code = ldap_search_ext_s(Ld, "", LDAP_SCOPE_BASE, "(objectClass=*)",
                                       const_cast<char**>(attributes), 0, nullptr, nullptr,
                                       &timeout, 1, &result.message);
    if (code != LDAP_SUCCESS) {
        return code;
    }
    LDAPMessage* entry = ldap_first_entry(Ld, result.message);
    berval** values =
        entry != nullptr ? ldap_get_values_len(Ld, entry, "supportedSASLMechanisms") : nullptr;
    for (berval** value = values; value != nullptr && *value != nullptr; ++value) {
        offered.emplace_back((*value)->bv_val, (*value)->bv_len);
    }
    ldap_value_free_len(values);
    return LDAP_SUCCESS;
}

int TLdapAccountDatabase::Connect(const TDirectoryOptions& options) {
    int status = InitializeHandle(options);
    if (status != ErrorSuccess) {
        return status;
    }
    const std::string scheme = SchemeOf(Ld);
    const std::string uri = UriOf(Ld);

    TBindMechanism mechanism = options.Mechanism;
    if (mechanism == TBindMechanism::Automatic) {
        if (!options.BindDn.empty()) {
            mechanism = TBindMechanism::Simple;
        } else if (scheme == "ldapi") {
            // One the server offers: EXTERNAL, or else the socket's own
            // identity (Samba's privileged socket offers no EXTERNAL).
            std::vector<std::string> offered;
            const int code = ReadOfferedMechanisms(offered);
            if (code != LDAP_SUCCESS) {
                return FailOpen(code, {});
            }
            mechanism = LdapiDefaultMechanism(offered);
        } else {
            mechanism = TBindMechanism::Gssapi;
        }
    }

    int code = LDAP_SUCCESS;
    if (mechanism == TBindMechanism::Simple) {
        if (options.Password.empty()) { // it would bind anonymously
            return Fail(ErrorLogonFailure,
                        Win1252("Le mot de passe est vide : donnez celui de --bind-dn."));
        }
        // A password leaves this process only encrypted, or to this computer.
        if (scheme == "ldap") {
            code = ldap_start_tls_s(Ld, nullptr, nullptr);
            if (code != LDAP_SUCCESS) {
                Watchdog->Disarm(); // this connection's set-up is over
                if (OnlyTheCertificateFails(Ld, true, TimeoutSeconds)) {
                    return Fail(ErrorCertificateUntrusted, Win1252("Le serveur ") + uri +
                                                               Win1252(" a répondu") +
                                                               SaidOf(Ld, code) + ".");
                }
                if (IsServerDown(code) && !ConnectedToLoopback(Ld)) {
                    return FailOpen(code, {});
                }
                if (!ConnectedToLoopback(Ld)) {
                    return Fail(ErrorUnsupportedFunction,
                                Win1252("Le serveur ") + uri + Win1252(" refuse StartTLS") +
                                    SaidOf(Ld, code) +
                                    Win1252(" : un mot de passe n'y passe pas en clair ; "
                                            "essayez ldaps://, ou --mechanism gssapi après "
                                            "kinit."));
                }
                // TLS may have left the link unusable: a new one, which must
                // reach this computer too before the password goes out.
                status = InitializeHandle(options);
                if (status != ErrorSuccess) {
                    return status;
                }
                code = ldap_connect(Ld);
                if (code != LDAP_SUCCESS) {
                    return FailOpen(code, {});
                }
                if (!ConnectedToLoopback(Ld)) {
                    return Fail(ErrorDsStrongAuthRequired,
                                Win1252("Le serveur ") + uri +
                                    Win1252(" n'est plus sur cet ordinateur : un mot de passe "
                                            "n'y passe pas en clair ; essayez ldaps://."));
                }
            }
        } else if (scheme != "ldaps" && scheme != "ldapi") {
            return Fail(ErrorNotSupported, Win1252("Adresse d'annuaire inconnue : ") + uri +
                                               Win1252(" (ldap://, ldaps:// ou ldapi://)."));
        }
        berval credentials{options.Password.size(), const_cast<char*>(options.Password.data())};
        code = ldap_sasl_bind_s(Ld, options.BindDn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr,
                                nullptr, nullptr);
        Watchdog->Disarm(); // this connection's set-up is over
        if (IsServerDown(code) && scheme == "ldaps" &&
            OnlyTheCertificateFails(Ld, false, TimeoutSeconds)) {
            return Fail(ErrorCertificateUntrusted, Win1252("Le serveur ") + uri +
                                                       Win1252(" a répondu") + SaidOf(Ld, code) +
                                                       ".");
        }
        if (code == LDAP_INVALID_CREDENTIALS) {
            return FailOpen(code, Win1252("vérifiez --bind-dn (") +
                                      ProgramText(options.BindDn.c_str()) +
                                      Win1252(") et le mot de passe."));
        }
    } else if (mechanism == TBindMechanism::External || mechanism == TBindMechanism::Gssapi) {
        const bool gssapi = mechanism == TBindMechanism::Gssapi;
        const char* name = gssapi ? "GSSAPI" : "EXTERNAL";
        code = ldap_sasl_interactive_bind_s(Ld, nullptr, name, nullptr, nullptr, LDAP_SASL_QUIET,
                                            SaslDefaults, nullptr);
        if (code == LDAP_LOCAL_ERROR && gssapi) {
            return Fail(ErrorNoCredentials,
                        Win1252("Pas de ticket Kerberos valable pour ") + uri + SaidOf(Ld, code) +
                            Win1252(" : obtenez-en un avec kinit, ou identifiez-vous avec "
                                    "--bind-dn DN."));
        }
        // Refused by this computer's SASL library before the server had a say.
        if (code == LDAP_AUTH_UNKNOWN || code == LDAP_NOT_SUPPORTED) {
            return Fail(ErrorDsAuthMethodNotSupported,
                        Win1252("Ce poste ne peut pas utiliser le mécanisme ") + name +
                            Win1252(" avec ") + uri + SaidOf(Ld, code) +
                            (gssapi ? Win1252(" : installez libsasl2-modules-gssapi-mit, ou "
                                              "identifiez-vous avec --bind-dn DN.")
                                    : Win1252(" : il lui faut ldapi:// ou un certificat client "
                                              "TLS ; choisissez-en un autre avec --mechanism, ou "
                                              "identifiez-vous avec --bind-dn DN.")));
        }
        if (code == LDAP_AUTH_METHOD_NOT_SUPPORTED || code == LDAP_LOCAL_ERROR) {
            return Fail(ErrorDsAuthMethodNotSupported,
                        Win1252("Le serveur ") + uri + Win1252(" n'accepte pas le mécanisme ") +
                            name + SaidOf(Ld, code) +
                            Win1252(" : choisissez-en un autre avec --mechanism, ou "
                                    "identifiez-vous avec --bind-dn DN."));
        }
    } else {
        // An explicit anonymous bind: a connection that never binds may be
        // granted more, as on Samba's privileged socket.
        berval empty{0, nullptr};
        code = ldap_sasl_bind_s(Ld, "", LDAP_SASL_SIMPLE, &empty, nullptr, nullptr, nullptr);
    }
    if (code != LDAP_SUCCESS) {
        return FailOpen(code, {});
    }
    return ReadBaseDn(options.BaseDn);
}

int TLdapAccountDatabase::ReadBaseDn(const std::string& given) {
    Base = given;
    if (Base.empty()) {
        char* defaultBase = nullptr;
        if (ldap_get_option(Ld, LDAP_OPT_DEFBASE, &defaultBase) == LDAP_OPT_SUCCESS &&
            defaultBase != nullptr) {
            Base = defaultBase;
            ldap_memfree(defaultBase);
        }
    }
    timeval timeout{TimeoutSeconds, 0};
    if (!Base.empty()) {
        // A base given (or set in ldap.conf) must exist, and be readable by
        // this identity: said now, with what to do, rather than at the
        // first page.
        const char* none[] = {LDAP_NO_ATTRS, nullptr};
        TMessage result;
        int code = ldap_search_ext_s(Ld, Base.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)",
                                     const_cast<char**>(none), 0, nullptr, nullptr, &timeout, 1,
                                     &result.message);
        code = ResultCode(Ld, code, result.message, nullptr);
        const std::string base = ProgramText(Base.c_str());
        if (code == LDAP_NO_SUCH_OBJECT) {
            return Fail(ErrorDsNoSuchObject,
                        Win1252("La base ") + base + Win1252(" n'existe pas sur ") + UriOf(Ld) +
                            SaidOf(Ld, code) +
                            Win1252(" : corrigez --base (-b), ou ne la donnez pas pour prendre "
                                    "celle du serveur."));
        }
        if (code == LDAP_OPERATIONS_ERROR || code == LDAP_INSUFFICIENT_ACCESS) {
            return Fail(ErrorAccessDenied,
                        Win1252("Le serveur ") + UriOf(Ld) + Win1252(" refuse la lecture de ") +
                            base + Win1252(" à cette identité") + SaidOf(Ld, code) +
                            Win1252(" : identifiez-vous avec --bind-dn DN, ou avec "
                                    "--mechanism gssapi après kinit."));
        }
        if (code != LDAP_SUCCESS) {
            return FailOpen(code, {});
        }
        return ErrorSuccess;
    }
    const char* attributes[] = {"defaultNamingContext", nullptr};
    TMessage result;
    const int code = ldap_search_ext_s(Ld, "", LDAP_SCOPE_BASE, "(objectClass=*)",
                                       const_cast<char**>(attributes), 0, nullptr, nullptr,
                                       &timeout, 1, &result.message);
    if (code != LDAP_SUCCESS) {
        return FailOpen(code, {});
    }
    LDAPMessage* entry = ldap_first_entry(Ld, result.message);
    if (entry != nullptr) {
        if (const TDirectoryText base = FirstValue(Ld, entry, "defaultNamingContext")) {
            Base = *base;
        }
    }
    if (Base.empty()) {
        return Fail(ErrorNoSuchDomain, Win1252("Le serveur ") + UriOf(Ld) +
                                           Win1252(" ne donne pas de base : donnez-la avec "
                                                   "--base (-b)."));
    }
    return ErrorSuccess;
}

int TLdapAccountDatabase::UserEnum(std::unique_ptr<TUserBatch>& batch, std::uint32_t& entriesRead,
                                   std::uint32_t& totalEntries, std::uint32_t& resumeHandle) {
    batch.reset();
    entriesRead = 0;
    totalEntries = 0;
    if (resumeHandle == 0) {
        Cookie.clear();
    } else if (resumeHandle != LastHandle) {
        return ErrorInvalidParameter;
    }
    berval cookie{Cookie.size(), Cookie.empty() ? nullptr : Cookie.data()};
    LDAPControl* pageControl = nullptr;
    int code = ldap_create_page_control(Ld, static_cast<ber_int_t>(PageSize),
                                        Cookie.empty() ? nullptr : &cookie, 1, &pageControl);
    if (code != LDAP_SUCCESS) {
        return StatusOf(code);
    }
    LDAPControl* serverControls[] = {pageControl, nullptr};
    TMessage result;
    timeval timeout{TimeoutSeconds, 0};
    code = ldap_search_ext_s(Ld, Base.c_str(), LDAP_SCOPE_SUBTREE, NormalAccountFilter,
                             const_cast<char**>(AccountAttributes), 0, serverControls, nullptr,
                             &timeout, LDAP_NO_LIMIT, &result.message);
    ldap_control_free(pageControl);
    LDAPControl** responseControls = nullptr;
    code = ResultCode(Ld, code, result.message, &responseControls);
    if (code != LDAP_SUCCESS) {
        ldap_controls_free(responseControls);
        return code == LDAP_NO_SUCH_OBJECT ? ErrorDsNoSuchObject : StatusOf(code);
    }
    std::string nextCookie;
    if (LDAPControl* control =
            ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, responseControls, nullptr)) {
        ber_int_t estimate = 0;
        berval returned{0, nullptr};
        if (ldap_parse_pageresponse_control(Ld, control, &estimate, &returned) == LDAP_SUCCESS) {
            nextCookie.assign(returned.bv_val != nullptr ? returned.bv_val : "", returned.bv_len);
            ber_memfree(returned.bv_val);
            totalEntries = static_cast<std::uint32_t>(estimate > 0 ? estimate : 0);
        }
    }
    ldap_controls_free(responseControls);

    auto accounts = std::make_unique<TUserBatch>();
    accounts->reserve(static_cast<std::size_t>(ldap_count_entries(Ld, result.message)));
    for (LDAPMessage* entry = ldap_first_entry(Ld, result.message); entry != nullptr;
         entry = ldap_next_entry(Ld, entry)) {
        TUserInfo3 info;
        if (ToAccount(Ld, entry, info)) {
            accounts->push_back(std::move(info));
        }
    }
    entriesRead = static_cast<std::uint32_t>(accounts->size());
    batch = std::move(accounts);
    if (nextCookie.empty()) {
        Cookie.clear();
        LastHandle = 0;
        resumeHandle = 0;
        return ErrorSuccess;
    }
    Cookie = std::move(nextCookie);
    LastHandle = LastHandle == UINT32_MAX ? 1 : LastHandle + 1;
    resumeHandle = LastHandle;
    return ErrorMoreData;
}

int TLdapAccountDatabase::UserGetInfo(std::string_view login, TUserInfo3& info) {
    berval value{login.size(), const_cast<char*>(login.data())};
    berval escaped{0, nullptr};
    if (ldap_bv2escaped_filter_value(&value, &escaped) != 0) {
        return ErrorNotEnoughMemory;
    }
    const std::string filter =
        "(&(objectClass=user)(sAMAccountName=" + std::string(escaped.bv_val, escaped.bv_len) + "))";
    ber_memfree(escaped.bv_val);
    TMessage result;
    timeval timeout{TimeoutSeconds, 0};
    int code = ldap_search_ext_s(Ld, Base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(),
                                 const_cast<char**>(AccountAttributes), 0, nullptr, nullptr,
                                 &timeout, 2, &result.message);
    code = ResultCode(Ld, code, result.message, nullptr);
    if (code != LDAP_SUCCESS && code != LDAP_SIZELIMIT_EXCEEDED) {
        return StatusOf(code);
    }
    LDAPMessage* entry = ldap_first_entry(Ld, result.message);
    TUserInfo3 found;
    if (entry == nullptr || !ToAccount(Ld, entry, found)) {
        return NerrUserNotFound;
    }
    char* dn = ldap_get_dn(Ld, entry);
    if (dn == nullptr) {
        return ErrorGenFailure;
    }
    found.Read = {dn, *found.Name, found.FullName, found.UsrComment};
    ldap_memfree(dn);
    info = std::move(found);
    return ErrorSuccess;
}

namespace {

// One modify's changes, each member "delete the value read, add the new
// one": the delete fails when another writer changed the value, so nothing
// is overwritten blindly. Holds pointers into `info`, which must outlive it.
class TModify {
public:
    explicit TModify(const TUserInfo3& info) {
        Values.reserve(4);
        ModList.reserve(4);
        Plan("displayName", info.Read.FullName, info.FullName);
        Plan("comment", info.Read.UsrComment, info.UsrComment);
        Pointers.reserve(Values.size());
        for (std::size_t i = 0; i < ModList.size(); ++i) {
            Pointers.push_back({&Values[i], nullptr});
            ModList[i].mod_vals.modv_bvals = Pointers[i].data();
            ModPointers.push_back(&ModList[i]);
        }
        ModPointers.push_back(nullptr);
    }
    bool Empty() const { return ModList.empty(); }
    LDAPMod** Mods() { return ModPointers.data(); }

private:
    void Plan(const char* attribute, const TDirectoryText& oldValue,
              const TDirectoryText& newValue) {
        if (oldValue == newValue) {
            return;
        }
        if (oldValue) {
            Values.push_back(berval{oldValue->size(), const_cast<char*>(oldValue->data())});
            ModList.push_back(LDAPMod{
                LDAP_MOD_DELETE | LDAP_MOD_BVALUES, const_cast<char*>(attribute), {nullptr}});
        }
        if (newValue) {
            Values.push_back(berval{newValue->size(), const_cast<char*>(newValue->data())});
            ModList.push_back(
                LDAPMod{LDAP_MOD_ADD | LDAP_MOD_BVALUES, const_cast<char*>(attribute), {nullptr}});
        }
    }

    std::vector<berval> Values;
    std::vector<LDAPMod> ModList;
    std::vector<std::array<berval*, 2>> Pointers;
    std::vector<LDAPMod*> ModPointers;
};

bool IsRecordRead(std::string_view login, const TUserInfo3& info) {
    return !info.Read.Key.empty() && SameTextAscii(info.Read.Name, login);
}

} // namespace

int TLdapAccountDatabase::UserSetInfo(std::string_view login, const TUserInfo3& info) {
    if (!IsRecordRead(login, info)) {
        return ErrorInvalidParameter; // not a record that UserGetInfo read
    }
    TModify modify(info);
    if (modify.Empty()) {
        return ErrorSuccess;
    }
    const int code = ldap_modify_ext_s(Ld, info.Read.Key.c_str(), modify.Mods(), nullptr, nullptr);
    return StatusOf(code);
}

namespace {

// "(sAMAccountName=login)" with the login escaped for a filter.
bool LoginFilter(std::string_view login, std::string& filter) {
    berval value{login.size(), const_cast<char*>(login.data())};
    berval escaped{0, nullptr};
    if (ldap_bv2escaped_filter_value(&value, &escaped) != 0) {
        return false;
    }
    filter += "(sAMAccountName=";
    filter.append(escaped.bv_val, escaped.bv_len);
    filter += ')';
    ber_memfree(escaped.bv_val);
    return true;
}

} // namespace

void TLdapAccountDatabase::UserGetInfos(std::span<const std::string> logins,
                                        std::vector<TUserInfo3>& infos,
                                        std::vector<int>& statuses) {
    infos.assign(logins.size(), TUserInfo3{});
    statuses.assign(logins.size(), NerrUserNotFound);
    // Logins by their lower-case form, as the directory compares them.
    std::unordered_map<std::string, std::vector<std::size_t>> wanted;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        wanted[UpperAscii(logins[i])].push_back(i);
    }
    std::vector<int> matches(logins.size(), 0);
    // A few searches, each an OR of escaped logins.
    constexpr std::size_t LoginsPerSearch = 250;
    for (std::size_t first = 0; first < logins.size(); first += LoginsPerSearch) {
        const std::size_t last = std::min(logins.size(), first + LoginsPerSearch);
        std::string filter = "(&(objectClass=user)(|";
        for (std::size_t i = first; i < last; ++i) {
            if (!LoginFilter(logins[i], filter)) {
                statuses.assign(logins.size(), ErrorNotEnoughMemory);
                return;
            }
        }
        filter += "))";
        TMessage result;
        timeval timeout{TimeoutSeconds, 0};
        int code = ldap_search_ext_s(Ld, Base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(),
                                     const_cast<char**>(AccountAttributes), 0, nullptr, nullptr,
                                     &timeout, LDAP_NO_LIMIT, &result.message);
        code = ResultCode(Ld, code, result.message, nullptr);
        if (code != LDAP_SUCCESS) {
            // This search and the ones after it fail together.
            for (std::size_t i = first; i < logins.size(); ++i) {
                statuses[i] = StatusOf(code);
            }
            return;
        }
        for (LDAPMessage* entry = ldap_first_entry(Ld, result.message); entry != nullptr;
             entry = ldap_next_entry(Ld, entry)) {
            TUserInfo3 found;
            if (!ToAccount(Ld, entry, found)) {
                continue;
            }
            const auto asked = wanted.find(UpperAscii(*found.Name));
            if (asked == wanted.end()) {
                continue;
            }
            char* dn = ldap_get_dn(Ld, entry);
            if (dn == nullptr) {
                continue;
            }
            found.Read = {dn, *found.Name, found.FullName, found.UsrComment};
            ldap_memfree(dn);
            for (const std::size_t i : asked->second) {
                if (i >= first && i < last && ++matches[i] == 1) {
                    infos[i] = found;
                    statuses[i] = ErrorSuccess;
                } else if (i >= first && i < last) {
                    statuses[i] = ErrorDsNameErrorNotUnique;
                }
            }
        }
    }
    // A login the directory matched in a way this side does not see
    // (letters beyond ASCII in another case) is asked for alone.
    for (std::size_t i = 0; i < logins.size(); ++i) {
        if (statuses[i] == NerrUserNotFound) {
            statuses[i] = UserGetInfo(logins[i], infos[i]);
        }
    }
}

void TLdapAccountDatabase::UserSetInfos(std::span<TAccountWrite> writes, TWriteListener& listener) {
    // Several modifies in flight on the one connection, each its own guarded
    // change with its own answer.
    std::unordered_map<int, TAccountWrite*> inFlight;
    std::vector<std::unique_ptr<TModify>> modifies(writes.size());
    std::size_t next = 0;
    bool sending = true;
    const auto finish = [&](TAccountWrite& write, int status, bool answered) {
        write.Status = status;
        write.Answered = answered;
        listener.Finished(write);
        if (status != ErrorSuccess) {
            sending = false;
        }
    };
    while (true) {
        // Fill the window: the listener hears of the accounts before they go.
        // It is refilled once half of it has come back, so that the listener
        // (a journal flushing its file to disk) hears of groups, not of
        // single accounts.
        std::vector<const TAccountWrite*> group;
        std::size_t room = WritesInFlight - std::min(WritesInFlight, inFlight.size());
        if (!inFlight.empty() && room < (WritesInFlight + 1) / 2) {
            room = 0;
        }
        while (sending && group.size() < room && next < writes.size()) {
            if (!listener.KeepSending()) {
                sending = false;
                break;
            }
            group.push_back(&writes[next++]);
        }
        if (!group.empty() && !listener.AboutToSend(group)) {
            sending = false;
            group.clear();
        }
        for (const TAccountWrite* sent : group) {
            TAccountWrite& write = writes[static_cast<std::size_t>(sent - writes.data())];
            if (!IsRecordRead(write.Login, write.Info)) {
                finish(write, ErrorInvalidParameter, true);
                continue;
            }
            auto& modify = modifies[static_cast<std::size_t>(sent - writes.data())];
            modify = std::make_unique<TModify>(write.Info);
            if (modify->Empty()) {
                finish(write, ErrorSuccess, true);
                continue;
            }
            int id = 0;
            const int code = ldap_modify_ext(Ld, write.Info.Read.Key.c_str(), modify->Mods(),
                                             nullptr, nullptr, &id);
            if (code != LDAP_SUCCESS) {
                // Not sent whole: the server may have seen part of the request.
                finish(write, StatusOf(code), false);
                continue;
            }
            inFlight.emplace(id, &write);
        }
        if (inFlight.empty()) {
            if (!sending || next == writes.size()) {
                return;
            }
            continue;
        }

        // One answer, awaited in short slices so that the listener keeps the
        // progress moving and a cancel is heard while the server is slow.
        TMessage answer;
        int kind = 0;
        bool cancelled = false;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
        while (kind == 0 && std::chrono::steady_clock::now() < deadline) {
            timeval slice{0, WaitSliceMicroseconds};
            kind = ldap_result(Ld, LDAP_RES_ANY, LDAP_MSG_ALL, &slice, &answer.message);
            if (kind == 0 && !listener.StillWaiting()) {
                cancelled = true;
                break;
            }
        }
        if (kind <= 0) {
            // No answer: the connection is lost, the server is silent or the
            // user stopped waiting, and whether the changes in flight were
            // made is unknown.
            int code = LDAP_TIMEOUT;
            if (kind < 0) {
                ldap_get_option(Ld, LDAP_OPT_RESULT_CODE, &code);
            }
            for (auto& [id, write] : inFlight) {
                if (kind == 0) {
                    ldap_abandon_ext(Ld, id, nullptr, nullptr);
                }
                finish(*write,
                       cancelled ? ErrorCancelled
                                 : StatusOf(code == LDAP_SUCCESS ? LDAP_SERVER_DOWN : code),
                       false);
            }
            inFlight.clear();
            sending = false;
            continue;
        }
        const auto found = inFlight.find(ldap_msgid(answer.message));
        if (found == inFlight.end()) {
            continue; // not one of ours (an unsolicited notice)
        }
        TAccountWrite& write = *found->second;
        inFlight.erase(found);
        int code = LDAP_OTHER;
        char* said = nullptr;
        if (kind != LDAP_RES_MODIFY || ldap_parse_result(Ld, answer.message, &code, nullptr, &said,
                                                         nullptr, nullptr, 0) != LDAP_SUCCESS) {
            code = LDAP_OTHER;
        }
        if (code != LDAP_SUCCESS) {
            write.Said = said != nullptr ? said : "";
        }
        ldap_memfree(said);
        finish(write, StatusOf(code), true);
    }
}
