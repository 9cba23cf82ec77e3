// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdapConnection.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <lber.h>
#include <ldap.h>

#include "accounts/LdapAccountDatabase.h"
#include "system/Deadline.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

// libldap waits for a TLS handshake given a network timeout on a
// non-blocking socket, in a loop that spins while the server stalls and may
// never end. The handshake is made blocking instead, and this watchdog shuts
// the socket down just after the set-up's deadline, which ends it with an
// error.
class TConnectWatchdog {
public:
    TConnectWatchdog(LDAP* ld, TDeadline::TTime end) : End(end) {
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
        // A little after the deadline: a wait of libldap's own, given the
        // same end, ends first and says it timed out.
        const auto grace = std::chrono::milliseconds(250);
        if (!Wake.wait_until(lock, End + grace, [this] { return Done; })) {
            shutdown(fd, SHUT_RDWR);
        }
    }

    TDeadline::TTime End;
    ldap_conncb Callback{};
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Done = false;
    std::thread Watcher;
};

namespace {

// A libldap result code as the code both libraries share: its negative
// client-side codes become the positive ones of the LDAP C API.
int NeutralCode(int ldapCode) {
    if (ldapCode < 0) {
        return ldapCode >= -12 ? 80 - ldapCode : LdapOther;
    }
    return ldapCode;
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
    return SaidInMessage(std::move(said));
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
bool OnlyTheCertificateFails(LDAP* ld, bool startTls, const TDeadline& deadline) {
    if (deadline.Passed()) {
        return false; // no time is left to tell
    }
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
    const TDeadline::TWait left = deadline.RemainingWait();
    const timeval timeout{left.Seconds, left.Microseconds};
    ldap_set_option(probe, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(probe, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(probe, LDAP_OPT_TIMEOUT, &timeout);
    watchdog = std::make_unique<TConnectWatchdog>(probe, deadline.At());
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

// Bounds every read and write on the handle's socket once the set-up is
// over. The TLS handshake left the socket blocking, and a server that stops
// in the middle of a record (TLS or LDAP) would keep libldap in a read()
// that its own timeouts never reach. A read or write that waits this long
// gives EAGAIN: libldap goes back to its own wait, which ends at its timeout,
// and GnuTLS keeps the part of the record it has.
void BoundSocketWaits(LDAP* ld) {
    int fd = -1;
    if (ldap_get_option(ld, LDAP_OPT_DESC, &fd) != LDAP_OPT_SUCCESS || fd < 0) {
        return;
    }
    const timeval slice{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof slice);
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

// The timeout of a connection: the one given, or ldap.conf's, or 30 s.
int TimeoutOf(const TDirectoryOptions& options) {
    if (options.TimeoutSeconds > 0) {
        return options.TimeoutSeconds;
    }
    const int configured = SecondsOf(nullptr, LDAP_OPT_TIMEOUT);
    return configured > 0 ? configured : 30;
}

// The host name of the handle's one URI; false for a local socket, several
// URIs or none.
bool SingleHostOf(LDAP* ld, std::string& host) {
    char* uri = nullptr;
    ldap_get_option(ld, LDAP_OPT_URI, &uri);
    LDAPURLDesc* description = nullptr;
    if (uri != nullptr && std::strchr(uri, ' ') == nullptr &&
        ldap_url_parse(uri, &description) == LDAP_URL_SUCCESS) {
        const bool local =
            description->lud_scheme != nullptr && SameTextAscii(description->lud_scheme, "ldapi");
        if (!local && description->lud_host != nullptr) {
            host = description->lud_host;
        }
        ldap_free_urldesc(description);
    }
    ldap_memfree(uri);
    return !host.empty();
}

// An ldapi:// URI whose socket path was written as it is
// (ldapi:///var/run/slapd/ldapi), with its slashes encoded as the URI needs
// (ldapi://%2Fvar%2Frun%2Fslapd%2Fldapi): libldap would otherwise take the
// default socket without a word. A DN after the slash (ldapi:///dc=x) stays.
std::string WithSocketPathEncoded(const std::string& uri) {
    static constexpr std::string_view Scheme = "ldapi://";
    if (uri.size() <= Scheme.size() + 1 || !SameTextAscii(uri.substr(0, Scheme.size()), Scheme) ||
        uri[Scheme.size()] != '/' || uri.find_first_of("=? ") != std::string::npos) {
        return uri;
    }
    std::string encoded(Scheme);
    for (const char c : uri.substr(Scheme.size())) {
        encoded += c == '/' ? std::string("%2F") : std::string(1, c);
    }
    return encoded;
}

// The socket path of the handle's ldapi:// URI, decoded; empty otherwise.
std::string SocketPathOf(LDAP* ld) {
    char* uri = nullptr;
    ldap_get_option(ld, LDAP_OPT_URI, &uri);
    LDAPURLDesc* description = nullptr;
    std::string path;
    if (uri != nullptr && std::strchr(uri, ' ') == nullptr &&
        ldap_url_parse(uri, &description) == LDAP_URL_SUCCESS) {
        if (description->lud_scheme != nullptr && SameTextAscii(description->lud_scheme, "ldapi") &&
            description->lud_host != nullptr) {
            path = description->lud_host;
        }
        ldap_free_urldesc(description);
    }
    ldap_memfree(uri);
    return path;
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

class TMessage {
public:
    ~TMessage() {
        if (message != nullptr) {
            ldap_msgfree(message);
        }
    }
    LDAPMessage* message = nullptr;
};

// The code libldap gives for a shared code, for its texts.
int LibldapCode(int neutralCode) {
    return neutralCode > 80 && neutralCode <= 92 ? 80 - neutralCode : neutralCode;
}

// The result code of a search: its own when it failed before any result,
// otherwise the code of its final result.
int ResultCode(LDAP* ld, int searchCode, LDAPMessage* result, LDAPControl*** controls) {
    if (result == nullptr) {
        return searchCode != LDAP_SUCCESS ? searchCode : LDAP_OTHER;
    }
    int code = LDAP_SUCCESS;
    const int parsed = ldap_parse_result(ld, result, &code, nullptr, nullptr, nullptr, controls, 0);
    return parsed != LDAP_SUCCESS ? parsed : code;
}

// A connection through OpenLDAP's libldap.
class TLibldapConnection final : public TLdapConnection {
public:
    ~TLibldapConnection() override {
        if (Watchdog) {
            Watchdog->Disarm();
        }
        if (Ld != nullptr) {
            ldap_unbind_ext_s(Ld, nullptr, nullptr);
        }
    }

    // Connects and binds: 0, or a failure's status with Detail set.
    int Connect(const TDirectoryOptions& options);
    std::string Detail; // what to tell of a failed set-up

    int TimeoutSeconds() const override { return Timeout; }
    const TDeadline& SetUpDeadline() const override { return *Deadline; }
    std::string ShownUri() const override { return UriOf(Ld); }
    std::string Said(int ldapCode) const override { return SaidOf(Ld, LibldapCode(ldapCode)); }
    std::string IdentityAdvice() const override {
        return Win1252("identifiez-vous avec --bind-dn DN, ou avec --mechanism gssapi après "
                       "kinit.");
    }
    std::string ConfiguredBase() const override;
    int Search(const TLdapSearch& search, TLdapPage& page) override;
    int SendModify(const std::string& dn, std::span<const TLdapChange> changes,
                   int& messageId) override;
    TLdapAnswer WaitFor(int messageId, long microseconds) override;
    void Abandon(int messageId) override { ldap_abandon_ext(Ld, messageId, nullptr, nullptr); }

private:
    int InitializeHandle(const TDirectoryOptions& options);
    int SetUpTls(const TDirectoryOptions& options);
    // Whether the server's name is known, found within the deadline; or
    // whether this user may open the local socket.
    int ResolveServerName();
    int CheckSocket(const std::string& path);
    int ReadOfferedMechanisms(std::vector<std::string>& offered);
    // The mechanism of an automatic choice: a simple bind with a DN, on
    // ldapi:// one the server offers, GSSAPI otherwise.
    int ChooseMechanism(const TDirectoryOptions& options, TBindMechanism& mechanism);
    int BindSimple(const TDirectoryOptions& options);
    // Before a password goes to an ldap:// server: StartTLS, or a server on
    // this computer.
    int StartTlsForPassword(const TDirectoryOptions& options);
    int BindSasl(bool gssapi);
    int BindAnonymously();
    // Gives the next step of the set-up what is left of its time, never the
    // whole time again.
    void GiveRemainingTime();
    // A failure of the set-up: `status`, with `detail` kept for the message.
    int Fail(int status, std::string detail) {
        Detail = std::move(detail);
        return status;
    }
    // A failed libldap call of the set-up, said as LdapOpenFailure says it.
    int FailOpen(int ldapCode, const std::string& advice) {
        TOpenFailure failure = LdapOpenFailure(*this, NeutralCode(ldapCode), advice);
        return Fail(failure.Status, std::move(failure.Detail));
    }

    // Ends a connection's set-up that outlasts the timeout; lives as long as Ld.
    std::unique_ptr<TConnectWatchdog> Watchdog;
    LDAP* Ld = nullptr;
    int Timeout = 30;
    // The end of the whole set-up: name, TCP, TLS, bind and the first search.
    std::optional<TDeadline> Deadline;
};

} // namespace

std::string TLibldapConnection::ConfiguredBase() const {
    char* base = nullptr;
    std::string text;
    if (ldap_get_option(Ld, LDAP_OPT_DEFBASE, &base) == LDAP_OPT_SUCCESS && base != nullptr) {
        text = base;
        ldap_memfree(base);
    }
    return text;
}

int TLibldapConnection::Search(const TLdapSearch& search, TLdapPage& page) {
    page = TLdapPage{};
    LDAPControl* pageControl = nullptr;
    if (search.PageSize > 0) {
        berval cookie{search.Cookie.size(), const_cast<char*>(search.Cookie.data())};
        const int code =
            ldap_create_page_control(Ld, static_cast<ber_int_t>(search.PageSize),
                                     search.Cookie.empty() ? nullptr : &cookie, 1, &pageControl);
        if (code != LDAP_SUCCESS) {
            return NeutralCode(code);
        }
    }
    std::vector<char*> attributes;
    for (const char* attribute : search.Attributes) {
        attributes.push_back(const_cast<char*>(attribute));
    }
    attributes.push_back(nullptr);
    LDAPControl* serverControls[] = {pageControl, nullptr};
    TMessage result;
    const TDeadline::TWait left = search.Deadline != nullptr ? search.Deadline->RemainingWait()
                                                             : TDeadline::TWait{Timeout, 0};
    timeval timeout{left.Seconds, left.Microseconds};
    const std::string base(search.Base);
    const std::string filter(search.Filter);
    int code = ldap_search_ext_s(
        Ld, base.c_str(), search.Subtree ? LDAP_SCOPE_SUBTREE : LDAP_SCOPE_BASE, filter.c_str(),
        attributes.data(), 0, pageControl != nullptr ? serverControls : nullptr, nullptr, &timeout,
        search.SizeLimit > 0 ? search.SizeLimit : LDAP_NO_LIMIT, &result.message);
    if (pageControl != nullptr) {
        ldap_control_free(pageControl);
    }
    LDAPControl** responseControls = nullptr;
    code = ResultCode(Ld, code, result.message, search.PageSize > 0 ? &responseControls : nullptr);
    if (code != LDAP_SUCCESS && code != LDAP_SIZELIMIT_EXCEEDED) {
        ldap_controls_free(responseControls);
        return NeutralCode(code);
    }
    if (LDAPControl* control =
            ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, responseControls, nullptr)) {
        ber_int_t estimate = 0;
        berval returned{0, nullptr};
        if (ldap_parse_pageresponse_control(Ld, control, &estimate, &returned) == LDAP_SUCCESS) {
            page.Cookie.assign(returned.bv_val != nullptr ? returned.bv_val : "", returned.bv_len);
            ber_memfree(returned.bv_val);
            page.Estimate = static_cast<std::uint32_t>(estimate > 0 ? estimate : 0);
        }
    }
    ldap_controls_free(responseControls);
    page.Entries.reserve(
        static_cast<std::size_t>(std::max(0, ldap_count_entries(Ld, result.message))));
    for (LDAPMessage* entry = ldap_first_entry(Ld, result.message); entry != nullptr;
         entry = ldap_next_entry(Ld, entry)) {
        TLdapEntry found;
        char* dn = ldap_get_dn(Ld, entry);
        if (dn != nullptr) {
            found.Dn = dn;
            ldap_memfree(dn);
        }
        found.Values.reserve(search.Attributes.size());
        for (const char* attribute : search.Attributes) {
            found.Values.push_back(FirstValue(Ld, entry, attribute));
        }
        page.Entries.push_back(std::move(found));
    }
    return NeutralCode(code);
}

int TLibldapConnection::SendModify(const std::string& dn, std::span<const TLdapChange> changes,
                                   int& messageId) {
    std::vector<berval> values;
    std::vector<std::array<berval*, 2>> valueLists(changes.size());
    std::vector<LDAPMod> mods;
    std::vector<LDAPMod*> modPointers;
    values.reserve(changes.size());
    mods.reserve(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const TLdapChange& change = changes[i];
        values.push_back(berval{change.Value.size(), const_cast<char*>(change.Value.data())});
        valueLists[i] = {&values[i], nullptr};
        mods.push_back(LDAPMod{(change.Add ? LDAP_MOD_ADD : LDAP_MOD_DELETE) | LDAP_MOD_BVALUES,
                               const_cast<char*>(change.Attribute),
                               {nullptr}});
        mods.back().mod_vals.modv_bvals = valueLists[i].data();
        modPointers.push_back(&mods.back());
    }
    modPointers.push_back(nullptr);
    return NeutralCode(
        ldap_modify_ext(Ld, dn.c_str(), modPointers.data(), nullptr, nullptr, &messageId));
}

TLdapAnswer TLibldapConnection::WaitFor(int messageId, long microseconds) {
    TLdapAnswer answer;
    TMessage result;
    timeval wait{microseconds / 1000000, microseconds % 1000000};
    const int kind = ldap_result(Ld, messageId, LDAP_MSG_ALL, &wait, &result.message);
    if (kind == 0) {
        return answer;
    }
    if (kind < 0) {
        int code = LDAP_SUCCESS;
        ldap_get_option(Ld, LDAP_OPT_RESULT_CODE, &code);
        answer.Kind = TLdapAnswer::Lost;
        answer.Code = NeutralCode(code);
        return answer;
    }
    answer.Kind = TLdapAnswer::Answered;
    int code = LDAP_OTHER;
    char* said = nullptr;
    if (kind != LDAP_RES_MODIFY || ldap_parse_result(Ld, result.message, &code, nullptr, &said,
                                                     nullptr, nullptr, 0) != LDAP_SUCCESS) {
        code = LDAP_OTHER;
    }
    answer.Code = NeutralCode(code);
    answer.Said = said != nullptr ? said : "";
    ldap_memfree(said);
    return answer;
}

std::string ConfiguredLdapDirectory() {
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

int OpenLdapConnection(const TDirectoryOptions& options,
                       std::unique_ptr<TLdapConnection>& connection, std::string& detail) {
    // libldap writes to its socket with plain write(): a server that goes
    // away must give a status, not end the program with SIGPIPE.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        signal(SIGPIPE, SIG_IGN);
    }
    auto made = std::make_unique<TLibldapConnection>();
    const int status = made->Connect(options);
    if (status != ErrorSuccess) {
        detail = std::move(made->Detail);
        return status;
    }
    connection = std::move(made);
    return ErrorSuccess;
}

int TLibldapConnection::InitializeHandle(const TDirectoryOptions& options) {
    if (Watchdog) {
        Watchdog->Disarm(); // before the socket closes and its number is reused
    }
    if (Ld != nullptr) {
        ldap_unbind_ext_s(Ld, nullptr, nullptr);
        Ld = nullptr;
    }
    // An empty directory leaves the choice to libldap's defaults (ldap.conf, LDAPURI).
    const std::string given = WithSocketPathEncoded(options.Directory);
    const char* uri = given.empty() ? nullptr : given.c_str();
    int code = ldap_initialize(&Ld, uri);
    if (code != LDAP_SUCCESS) {
        return Fail(code == LDAP_PARAM_ERROR ? ErrorNotSupported
                                             : LdapOpenStatusOf(NeutralCode(code)),
                    Win1252("Adresse d'annuaire incorrecte : ") + ProgramText(uri) +
                        Win1252(" (ldap://serveur, ldaps://serveur ou ldapi://socket)."));
    }
    const int version = LDAP_VERSION3;
    ldap_set_option(Ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(Ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // The connection gets what is left of the set-up's time, or less when
    // ldap.conf says so and no timeout was given.
    const int network = SecondsOf(Ld, LDAP_OPT_NETWORK_TIMEOUT);
    const TDeadline::TWait left = Deadline->RemainingWait();
    const timeval timeout = options.TimeoutSeconds <= 0 && network > 0 && network < left.Seconds
                                ? timeval{network, 0}
                                : timeval{left.Seconds, left.Microseconds};
    ldap_set_option(Ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    GiveRemainingTime();
    Watchdog = std::make_unique<TConnectWatchdog>(Ld, Deadline->At());
    return SetUpTls(options);
}

int TLibldapConnection::SetUpTls(const TDirectoryOptions& options) {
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
            return Fail(status,
                        Win1252("Le fichier d'autorité de --ca-file, ") +
                            ProgramText(options.TlsCaFile.c_str()) +
                            Win1252(", ne peut pas être lu : donnez le certificat (PEM ou DER) "
                                    "de l'autorité qui a signé celui du serveur."));
        }
        // DER (a .cer of Windows) is made PEM, which libldap reads.
        const std::string pem = AuthoritiesAsPem(given);
        authorities = options.TlsCaFile;
        std::string theirs;
        if (!settingsFile.empty() && ReadWholeFile(settingsFile, theirs) != ErrorSuccess) {
            theirs.clear();
        }
        if (pem != given || !theirs.empty()) {
            combined = std::make_unique<TCombinedAuthorities>(theirs, pem);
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
        const std::string& shown = options.TlsCaFile.empty() ? settingsFile : options.TlsCaFile;
        return Fail(ErrorInvalidData,
                    Win1252("Les autorités de confiance (") + ProgramText(shown.c_str()) +
                        Win1252(") ne sont pas des certificats PEM ou DER lisibles : corrigez "
                                "--ca-file ou TLS_CACERT dans ldap.conf."));
    }
    return ErrorSuccess;
}

int TLibldapConnection::ReadOfferedMechanisms(std::vector<std::string>& offered) {
    const char* attributes[] = {"supportedSASLMechanisms", nullptr};
    TMessage result;
    const TDeadline::TWait left = Deadline->RemainingWait();
    timeval timeout{left.Seconds, left.Microseconds};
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

int TLibldapConnection::Connect(const TDirectoryOptions& options) {
    Timeout = TimeoutOf(options);
    Deadline.emplace(Timeout);
    int status = InitializeHandle(options);
    if (status == ErrorSuccess) {
        status = ResolveServerName();
    }
    TBindMechanism mechanism = options.Mechanism;
    if (status == ErrorSuccess && mechanism == TBindMechanism::Automatic) {
        status = ChooseMechanism(options, mechanism);
    }
    if (status != ErrorSuccess) {
        return status;
    }
    switch (mechanism) {
    case TBindMechanism::Simple:
        status = BindSimple(options);
        break;
    case TBindMechanism::External:
    case TBindMechanism::Gssapi:
        status = BindSasl(mechanism == TBindMechanism::Gssapi);
        break;
    default:
        status = BindAnonymously();
        break;
    }
    Watchdog->Disarm(); // the set-up is over
    if (status == ErrorSuccess) {
        BoundSocketWaits(Ld);
    }
    return status;
}

int TLibldapConnection::ChooseMechanism(const TDirectoryOptions& options,
                                        TBindMechanism& mechanism) {
    if (!options.BindDn.empty()) {
        mechanism = TBindMechanism::Simple;
        return ErrorSuccess;
    }
    if (SchemeOf(Ld) != "ldapi") {
        mechanism = TBindMechanism::Gssapi;
        return ErrorSuccess;
    }
    // One the server offers: EXTERNAL, or else the socket's own identity
    // (Samba's privileged socket offers no EXTERNAL).
    std::vector<std::string> offered;
    const int code = ReadOfferedMechanisms(offered);
    if (code != LDAP_SUCCESS) {
        return FailOpen(code, {});
    }
    mechanism = LdapiDefaultMechanism(offered);
    return ErrorSuccess;
}

int TLibldapConnection::ResolveServerName() {
    if (const std::string socketPath = SocketPathOf(Ld); !socketPath.empty()) {
        return CheckSocket(socketPath);
    }
    std::string host;
    if (!SingleHostOf(Ld, host)) {
        return ErrorSuccess; // libldap's own choice
    }
    std::string detail;
    const int status = CheckServerName(host, *Deadline, detail);
    return status == ErrorSuccess ? ErrorSuccess : Fail(status, std::move(detail));
}

int TLibldapConnection::CheckSocket(const std::string& path) {
    const std::string shown = ProgramText(path.c_str());
    if (access(path.c_str(), R_OK | W_OK) == 0) {
        return ErrorSuccess;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return Fail(ErrorFileNotFound,
                    Win1252("Le socket ") + shown +
                        Win1252(" n'existe pas : le serveur LDAP de cet ordinateur est-il démarré "
                                "? Vérifiez le chemin donné après ldapi://."));
    }
    if (errno == EACCES || errno == EPERM) { // the socket, or a folder on its way
        return Fail(ErrorAccessDenied,
                    Win1252("Le socket ") + shown +
                        Win1252(" est refusé à cet utilisateur (permission) : il faut être "
                                "root ; lancez la commande avec sudo, ou passez par ldaps:// "
                                "avec --bind-dn."));
    }
    return ErrorSuccess;
}

int TLibldapConnection::BindSimple(const TDirectoryOptions& options) {
    if (options.Password.empty()) { // it would bind anonymously
        return Fail(ErrorLogonFailure,
                    Win1252("Le mot de passe est vide : donnez celui de --bind-dn."));
    }
    const std::string scheme = SchemeOf(Ld);
    // A password leaves this process only encrypted, or to this computer.
    if (scheme == "ldap") {
        if (const int status = StartTlsForPassword(options); status != ErrorSuccess) {
            return status;
        }
    } else if (scheme != "ldaps" && scheme != "ldapi") {
        return Fail(ErrorNotSupported, Win1252("Adresse d'annuaire inconnue : ") + UriOf(Ld) +
                                           Win1252(" (ldap://, ldaps:// ou ldapi://)."));
    }
    if (Deadline->Passed()) {
        return FailOpen(LDAP_TIMEOUT, {});
    }
    GiveRemainingTime();
    berval credentials{options.Password.size(), const_cast<char*>(options.Password.data())};
    const int code = ldap_sasl_bind_s(Ld, options.BindDn.c_str(), LDAP_SASL_SIMPLE, &credentials,
                                      nullptr, nullptr, nullptr);
    Watchdog->Disarm(); // this connection's set-up is over
    if (IsLdapServerDown(NeutralCode(code)) && scheme == "ldaps" &&
        OnlyTheCertificateFails(Ld, false, *Deadline)) {
        return Fail(ErrorCertificateUntrusted, Win1252("Le serveur ") + UriOf(Ld) +
                                                   Win1252(" a répondu") + SaidOf(Ld, code) + ".");
    }
    if (code == LDAP_INVALID_CREDENTIALS) {
        return FailOpen(code, CredentialsAdvice(options.BindDn));
    }
    return code == LDAP_SUCCESS ? ErrorSuccess : FailOpen(code, {});
}

int TLibldapConnection::StartTlsForPassword(const TDirectoryOptions& options) {
    GiveRemainingTime();
    const int code = ldap_start_tls_s(Ld, nullptr, nullptr);
    if (code == LDAP_SUCCESS) {
        return ErrorSuccess;
    }
    Watchdog->Disarm(); // this connection's set-up is over
    if (NeutralCode(code) == LdapTimeout || Deadline->Passed()) {
        return FailOpen(code, {}); // silent: no time is left to try another way
    }
    const std::string uri = UriOf(Ld);
    if (OnlyTheCertificateFails(Ld, true, *Deadline)) {
        return Fail(ErrorCertificateUntrusted,
                    Win1252("Le serveur ") + uri + Win1252(" a répondu") + SaidOf(Ld, code) + ".");
    }
    if (!ConnectedToLoopback(Ld)) {
        if (IsLdapServerDown(NeutralCode(code))) {
            return FailOpen(code, {});
        }
        return Fail(ErrorUnsupportedFunction,
                    Win1252("Le serveur ") + uri + Win1252(" refuse StartTLS") + SaidOf(Ld, code) +
                        Win1252(" : un mot de passe n'y passe pas en clair ; essayez ldaps://, ou "
                                "--mechanism gssapi après kinit."));
    }
    // TLS may have left the link unusable: a new one, which must reach this
    // computer too before the password goes out.
    if (const int status = InitializeHandle(options); status != ErrorSuccess) {
        return status;
    }
    const int connected = ldap_connect(Ld);
    if (connected != LDAP_SUCCESS) {
        return FailOpen(connected, {});
    }
    if (!ConnectedToLoopback(Ld)) {
        return Fail(ErrorDsStrongAuthRequired,
                    Win1252("Le serveur ") + uri +
                        Win1252(" n'est plus sur cet ordinateur : un mot de passe n'y passe pas "
                                "en clair ; essayez ldaps://."));
    }
    return ErrorSuccess;
}

int TLibldapConnection::BindSasl(bool gssapi) {
    const char* name = gssapi ? "GSSAPI" : "EXTERNAL";
    const std::string uri = UriOf(Ld);
    GiveRemainingTime();
    const int code = ldap_sasl_interactive_bind_s(Ld, nullptr, name, nullptr, nullptr,
                                                  LDAP_SASL_QUIET, SaslDefaults, nullptr);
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
                                : Win1252(" : il lui faut ldapi:// ou un certificat client TLS ; "
                                          "choisissez-en un autre avec --mechanism, ou "
                                          "identifiez-vous avec --bind-dn DN.")));
    }
    if (code == LDAP_AUTH_METHOD_NOT_SUPPORTED || code == LDAP_LOCAL_ERROR) {
        return Fail(ErrorDsAuthMethodNotSupported,
                    Win1252("Le serveur ") + uri + Win1252(" n'accepte pas le mécanisme ") + name +
                        SaidOf(Ld, code) +
                        Win1252(" : choisissez-en un autre avec --mechanism, ou identifiez-vous "
                                "avec --bind-dn DN."));
    }
    return code == LDAP_SUCCESS ? ErrorSuccess : FailOpen(code, {});
}

int TLibldapConnection::BindAnonymously() {
    // An explicit anonymous bind: a connection that never binds may be
    // granted more, as on Samba's privileged socket.
    GiveRemainingTime();
    berval empty{0, nullptr};
    const int code = ldap_sasl_bind_s(Ld, "", LDAP_SASL_SIMPLE, &empty, nullptr, nullptr, nullptr);
    return code == LDAP_SUCCESS ? ErrorSuccess : FailOpen(code, {});
}

void TLibldapConnection::GiveRemainingTime() {
    const TDeadline::TWait left = Deadline->RemainingWait();
    const timeval timeout{left.Seconds, left.Microseconds};
    ldap_set_option(Ld, LDAP_OPT_TIMEOUT, &timeout);
}
