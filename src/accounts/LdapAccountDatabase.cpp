// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The account database over LDAP, the same on every system: what it asks of
// the LDAP library goes through TLdapConnection.
#include "accounts/LdapAccountDatabase.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <unordered_map>

#include "accounts/LdapConnection.h"
#include "accounts/SecretMemory.h"
#include "system/NameLookup.h"
#include "text/Base64.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

// How long one wait for a write's answer lasts before the listener is asked
// again: a cancel is heard within it.
constexpr long WaitSliceMicroseconds = 200000;

// The matching rule is Active Directory's bitwise AND: 512 is UfNormalAccount, so an account whose
// flags hold other bits as well (66048 = 65536 + 512) still matches.
constexpr const char* NormalAccountFilter =
    "(&(objectClass=user)(userAccountControl:1.2.840.113556.1.4.803:=512))";

// The attributes of an account, in the order TLdapEntry::Values holds them.
enum TAccountAttribute {
    // These values index both AccountAttributes and TLdapEntry::Values, so a change of order here
    // must be made in the array too.
    AttributeLogin,
    AttributeFullName,
    AttributeUsrComment,
    AttributeComment,
    AttributeFlags
};
// Sent as the attribute list of each account search; ToAccount refuses an entry whose number of
// values differs from this list's.
constexpr std::array<const char*, 5> AccountAttributes = {
    "sAMAccountName", "displayName", "comment", "description", "userAccountControl"};

// Moves the values out of `entry`, which is spent afterwards. False when the entry has no login;
// `info` is then left blank, not as the caller had it.
bool ToAccount(TLdapEntry& entry, TUserInfo3& info) {
    info = TUserInfo3{};
    if (entry.Values.size() != AccountAttributes.size() || !entry.Values[AttributeLogin]) {
        return false;
    }
    info.Name = std::move(entry.Values[AttributeLogin]);
    info.FullName = std::move(entry.Values[AttributeFullName]);
    info.UsrComment = std::move(entry.Values[AttributeUsrComment]);
    info.Comment = std::move(entry.Values[AttributeComment]);
    if (const TDirectoryText& flags = entry.Values[AttributeFlags]) {
        // The directory writes the flags as a signed decimal, so they are parsed wide and then cut
        // to 32 bits: "-2147483136" becomes 0x80000200. An absent value leaves Flags at 0.
        info.Flags = static_cast<std::uint32_t>(std::strtoll(flags->c_str(), nullptr, 10));
    }
    return true;
}

// An account found, with what a later write checks against.
bool ToReadAccount(TLdapEntry& entry, TUserInfo3& info) {
    if (!ToAccount(entry, info)) {
        return false;
    }
    // The two texts are copied, not moved: the caller edits those in `info`, while Read keeps the
    // old ones for GuardedChanges. Name can be dereferenced because ToAccount fails without a
    // login.
    info.Read = {std::move(entry.Dn), *info.Name, info.FullName, info.UsrComment, {}, {}};
    return true;
}

TLdapSearch AccountSearch(const std::string& base, std::string_view filter) {
    TLdapSearch search;
    search.Base = base;
    search.Filter = filter;
    search.Attributes = AccountAttributes;
    return search;
}

// One modify's changes, each member "delete the value read, add the new
// one": the delete fails when another writer changed the value, so nothing
// is overwritten blindly. Holds views of `info`, which must outlive it.
std::vector<TLdapChange> GuardedChanges(const TAccountChange& info) {
    std::vector<TLdapChange> changes;
    const auto plan = [&](const char* attribute, const TDirectoryText& oldValue,
                          const TDirectoryText& newValue) {
        // An unchanged member adds nothing to the request, so another writer's change to that
        // member alone does not make this write fail.
        if (oldValue == newValue) {
            return;
        }
        // A member that was absent has no value to delete, and one that becomes absent has none to
        // add. From "A" to "B" gives a delete of "A" then an add of "B"; from absent to "B" gives
        // the add alone.
        if (oldValue) {
            changes.push_back({false, attribute, *oldValue});
        }
        if (newValue) {
            changes.push_back({true, attribute, *newValue});
        }
    };
    // The old value comes from Read and the new one from the change itself; swapping them would
    // undo the guard.
    plan("displayName", info.Read.FullName, info.FullName);
    plan("comment", info.Read.UsrComment, info.UsrComment);
    return changes;
}

// Keeps a change from being sent to another account's DN: the key must have been filled by a read,
// and the name read must be the login asked for, ASCII case aside.
bool IsRecordRead(std::string_view login, const TAccountChange& info) {
    return !info.Read.Key.empty() && SameTextAscii(info.Read.Name, login);
}

// A base that is not a DN (ecole.lan): what to write instead, DC=ecole,DC=lan.
int NotADn(const std::string& base, std::string& detail) {
    std::string dn;
    std::size_t start = 0;
    while (start <= base.size()) {
        // Without the min, a last label would leave npos in `dot`, and npos + 1 wraps to 0, so the
        // loop would start again. For ecole.lan, `dot` is 5 and then 9, and `start` ends at 10,
        // past the size.
        const std::size_t dot = std::min(base.find('.', start), base.size());
        dn += (dn.empty() ? "DC=" : ",DC=") + base.substr(start, dot - start);
        start = dot + 1;
    }
    detail = Win1252("La base ") + Utf8ToWindows1252Exact(base) +
             Win1252(" n'est pas un DN : écrivez-la comme ") + Utf8ToWindows1252Exact(dn) +
             Win1252(" (--base), ou ne la donnez pas pour prendre celle du serveur.");
    return ErrorInvalidParameter;
}

} // namespace

// Turns a library or server text into a suffix for a French message: " (serveur injoignable)" for
// "Can't contact LDAP server". A text that is not in the table is kept as it is, and one that says
// nothing gives an empty string, so callers can append the result without a test.
std::string SaidInMessage(std::string said) {
    // libldap's, GnuTLS's and wldap32's own texts: never a server's.
    static constexpr struct {
        std::string_view English;
        const char* French; // UTF-8; empty: says nothing
    } Library[] = {
        {"Can't contact LDAP server", "serveur injoignable"},
        {"Timed out", "délai dépassé"},
        {"Connect error", "échec de la connexion"},
        {"Local error", "erreur sur ce poste"},
        {"The TLS connection was non-properly terminated.",
         "la connexion TLS a été coupée par l'autre bout"},
        {"Error in the push function.", "la connexion a été coupée"},
        {"Error in the pull function.", "la connexion a été coupée"},
        {"Invalid credentials", "identifiants refusés"},
        {"Invalid DN syntax", "ce n'est pas un DN"},
        {"No such object", "objet inexistant"},
        {"Insufficient access", "droits insuffisants"},
        {"Confidentiality required", "chiffrement exigé"},
        {"Strong(er) authentication required", "authentification renforcée exigée"},
        {"Protocol error", "erreur de protocole"},
        {"Server is unwilling to perform", "le serveur refuse"},
        {"Server is busy", "serveur occupé"},
        {"Server is unavailable", "serveur indisponible"},
        {"Unknown authentication method", "méthode d'identification inconnue"},
        {"Authentication method not supported", "méthode d'identification refusée"},
        {"Operations error", "erreur d'opération"},
        {"Bad parameter to an ldap routine", "paramètre incorrect"},
        {"Unknown error", ""},
        {"unknown error code", ""},
        {"code d'erreur inconnu", ""},
    };
    // Trailing blanks and line ends go first, since the parentheses and the table are both
    // compared with the exact end of the text.
    while (!said.empty() && (said.back() == ' ' || said.back() == '\n' || said.back() == '\r')) {
        said.pop_back();
    }
    while (said.size() >= 2 && said.front() == '(' && said.back() == ')') {
        said = said.substr(1, said.size() - 2);
    }
    for (const auto& text : Library) {
        // The whole text must match, ASCII case aside; a longer message that merely contains one
        // of these phrases is not translated.
        if (SameTextAscii(said, text.English)) {
            said = Win1252(text.French);
            break;
        }
    }
    return said.empty() ? std::string() : " (" + said + ")";
}

std::string CredentialsAdvice(const std::string& bindDn) {
    const std::string name = Utf8ToWindows1252Exact(bindDn);
    std::string advice = Win1252("vérifiez --bind-dn (") + name + Win1252(") et le mot de passe");
    if (bindDn.find_first_of("=@\\") == std::string::npos) {
        advice += Win1252(" ; une identité s'écrit sous l'une de ces formes : un DN "
                          "(CN=") +
                  name + Win1252(",CN=Users,DC=ecole,DC=lan), ") + name +
                  Win1252("@ecole.lan ou ECOLE\\") + name;
    }
    return advice + ".";
}

// Lets a certificate file be given in either form: PEM text passes through unchanged, as does
// content that does not start like DER, and a DER certificate is wrapped as PEM.
std::string AuthoritiesAsPem(const std::string& file) {
    // DER: an ASN.1 SEQUENCE, never text.
    if (file.find("-----BEGIN") != std::string::npos || file.size() < 2 || file[0] != '\x30') {
        return file;
    }
    const std::string text = EncodeBase64(file);
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    // PEM lines hold 64 characters, the last one what remains: a text of 100 characters gives
    // lines of 64 and 36.
    for (std::size_t at = 0; at < text.size(); at += 64) {
        pem += text.substr(at, 64) + "\n";
    }
    return pem + "-----END CERTIFICATE-----\n";
}

// Separates a name that does not exist from a name service that does not answer, because the
// user's remedy differs. Any other lookup result counts as success and leaves `detail` alone.
int CheckServerName(const std::string& host, const TDeadline& deadline, std::string& detail) {
    const TNameLookup found = LookUpName(host, deadline);
    const std::string name = Utf8ToWindows1252Exact(host);
    if (found == TNameLookup::Unknown) {
        detail = Win1252("Le nom ") + name +
                 Win1252(" est inconnu : aucun serveur de noms (DNS) ne le connaît. Vérifiez son "
                         "orthographe, ou donnez l'adresse IP du serveur.");
        return ErrorHostNotFound;
    }
    if (found == TNameLookup::NoAnswer || found == TNameLookup::TimedOut) {
        detail = Win1252("Le nom ") + name + Win1252(" n'a pas pu être résolu") +
                 (found == TNameLookup::TimedOut
                      ? Win1252(" dans le délai de ") + std::to_string(deadline.Seconds()) + " s"
                      : std::string()) +
                 Win1252(" : le serveur de noms (DNS) ne répond pas. Vérifiez la connexion au "
                         "réseau, ou donnez l'adresse IP du serveur.");
        return ErrorDsServerDown;
    }
    return ErrorSuccess;
}

// Without this, a login holding a star or a parenthesis would change the meaning of the filter it
// is put into. Each special byte becomes a backslash and two hex digits, so "a*b" gives "a\2ab";
// other bytes, UTF-8 included, pass unchanged.
std::string EscapedFilterValue(std::string_view value) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        if (c == '\\' || c == '*' || c == '(' || c == ')' || c == '\0') {
            const auto byte = static_cast<unsigned char>(c);
            escaped += '\\';
            escaped += Hex[byte >> 4];
            escaped += Hex[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// A page size of 0 or above 100000 falls back to 1000; the bound also makes the cast to int exact.
// The timeout is read through the member, as the parameter is empty once moved from.
TLdapAccountDatabase::TLdapAccountDatabase(std::unique_ptr<TLdapConnection> connection,
                                           std::size_t pageSize)
    : Connection(std::move(connection)),
      PageSize(pageSize == 0 || pageSize > 100000 ? 1000 : static_cast<int>(pageSize)),
      TimeoutSeconds(Connection->TimeoutSeconds()) {}

// Defined here, where TLdapConnection is a complete type, as unique_ptr needs to delete it.
TLdapAccountDatabase::~TLdapAccountDatabase() = default;

std::string TLdapAccountDatabase::ConfiguredUri() {
    return ConfiguredLdapDirectory();
}

// Checks the form of the base, connects and binds, then settles the base DN. `database` is set
// only when all three succeed; on failure the caller's pointer is untouched and `detail`, when
// given, receives the reason.
int TLdapAccountDatabase::Open(TDirectoryOptions options,
                               std::unique_ptr<TAccountDatabase>& database, std::string* detail) {
    std::unique_ptr<TLdapConnection> connection;
    std::string why;
    // A DN has at least one "=", so a base without any is refused before the server is contacted.
    // An empty base is accepted here and settled by ReadBaseDn.
    int status = options.BaseDn.empty() || options.BaseDn.find('=') != std::string::npos
                     ? ErrorSuccess
                     : NotADn(options.BaseDn, why); // said before any connection
    if (status == ErrorSuccess) {
        status = OpenLdapConnection(options, connection, why);
    }
    // Noted before the wipe, after which the options no longer tell whether there was a password.
    const bool passwordGiven = !options.Password.empty();
    WipeSecret(options.Password);
    std::unique_ptr<TLdapAccountDatabase> self;
    if (status == ErrorSuccess) {
        self.reset(new TLdapAccountDatabase(std::move(connection), options.PageSize));
        // A session that used a password cannot be opened again once it is wiped, so the options
        // are kept for ReconnectOnce only when none was given.
        if (!passwordGiven) {
            self->Reconnection = options;
        }
        status = self->ReadBaseDn(options.BaseDn, why);
    }
    if (status != ErrorSuccess) {
        if (detail != nullptr) {
            *detail = std::move(why);
        }
        return status;
    }
    database = std::move(self);
    return ErrorSuccess;
}

// Compares the mechanism names without regard to ASCII case; an empty list gives Anonymous.
TBindMechanism LdapiDefaultMechanism(const std::vector<std::string>& offered) {
    const bool external = std::any_of(offered.begin(), offered.end(), [](const std::string& name) {
        return SameTextAscii(name, "EXTERNAL");
    });
    return external ? TBindMechanism::External : TBindMechanism::Anonymous;
}

// Takes the base from the caller, else from the LDAP configuration, else from the server's
// defaultNamingContext. The first two are checked with a search of that one entry. Runs once the
// connection is open, and under its set-up deadline, so that connecting and this step share one
// time limit.
int TLdapAccountDatabase::ReadBaseDn(const std::string& given, std::string& detail) {
    Base = given.empty() ? Connection->ConfiguredBase() : given;
    const std::string uri = Connection->ShownUri();
    TLdapSearch search;
    search.Subtree = false;
    search.Filter = "(objectClass=*)";
    search.SizeLimit = 1;
    search.Deadline = &Connection->SetUpDeadline();
    TLdapPage page;
    if (!Base.empty()) {
        // A base given (or set in ldap.conf) must exist, and be readable by
        // this identity: said now, with what to do, rather than at the
        // first page.
        static constexpr const char* None[] = {"1.1"};
        search.Base = Base;
        // "1.1" is LDAP's way of asking for no attributes: only the existence and readability of
        // the entry matter here.
        search.Attributes = None;
        const int code = Connection->Search(search, page);
        const std::string base = Utf8ToWindows1252Exact(Base);
        if (code == LdapNoSuchObject) {
            detail = Win1252("La base ") + base + Win1252(" n'existe pas sur ") + uri +
                     Connection->Said(code) +
                     Win1252(" : corrigez --base (-b), ou ne la donnez pas pour prendre "
                             "celle du serveur.");
            return ErrorDsNoSuchObject;
        }
        if (code == LdapInvalidDnSyntax) {
            detail = Win1252("La base ") + base + Win1252(" n'est pas un DN valable pour ") + uri +
                     Connection->Said(code) +
                     Win1252(" : écrivez-la comme DC=ecole,DC=lan (--base), ou ne la donnez "
                             "pas pour prendre celle du serveur.");
            return ErrorInvalidParameter;
        }
        // Active Directory answers a search without a bind with an operations error, so that code
        // is told as a refusal to this identity, like insufficient access.
        if (code == LdapOperationsError || code == LdapInsufficientAccess) {
            detail = Win1252("Le serveur ") + uri + Win1252(" refuse la lecture de ") + base +
                     Win1252(" à cette identité") + Connection->Said(code) + " : " +
                     Connection->IdentityAdvice();
            return ErrorAccessDenied;
        }
        if (code != LdapSuccess) {
            TOpenFailure failure = LdapOpenFailure(*Connection, code, {});
            detail = std::move(failure.Detail);
            return failure.Status;
        }
        return ErrorSuccess;
    }
    static constexpr const char* NamingContext[] = {"defaultNamingContext"};
    // The base is still empty here, and a search of the empty DN without its subtree reads the
    // server's root entry, which publishes this attribute.
    search.Attributes = NamingContext;
    const int code = Connection->Search(search, page);
    if (code != LdapSuccess) {
        TOpenFailure failure = LdapOpenFailure(*Connection, code, {});
        detail = std::move(failure.Detail);
        return failure.Status;
    }
    if (!page.Entries.empty() && page.Entries[0].Values[0]) {
        Base = *page.Entries[0].Values[0];
    }
    // The search may succeed without the attribute, or with an empty one; searches could not be
    // rooted anywhere then, so opening fails.
    if (Base.empty()) {
        detail = Win1252("Le serveur ") + uri +
                 Win1252(" ne donne pas de base : donnez-la avec --base (-b).");
        return ErrorNoSuchDomain;
    }
    return ErrorSuccess;
}

// Words a failure met while opening, in three cases: out of time, unreachable, or an answer that
// is an error. `advice` is used only in the last, and an empty one ends the sentence with a full
// stop.
TOpenFailure LdapOpenFailure(const TLdapConnection& connection, int ldapCode,
                             const std::string& advice) {
    const std::string uri = connection.ShownUri();
    const TDeadline& deadline = connection.SetUpDeadline();
    // A connection reported down once the deadline has passed is told as a delay, with the advice
    // on --timeout, but it keeps the server-down status; only LdapTimeout itself gives
    // ErrorTimeout.
    if (ldapCode == LdapTimeout || (IsLdapServerDown(ldapCode) && deadline.Passed())) {
        return {ldapCode == LdapTimeout ? ErrorTimeout : ErrorDsServerDown,
                Win1252("Le serveur ") + uri + Win1252(" n'a pas répondu dans le délai de ") +
                    std::to_string(deadline.Seconds()) +
                    Win1252(" s : vérifiez son nom et son port, et qu'il fonctionne, ou donnez "
                            "plus de temps avec --timeout.")};
    }
    if (IsLdapServerDown(ldapCode)) {
        return {ErrorDsServerDown, Win1252("Le serveur ") + uri + Win1252(" ne répond pas") +
                                       connection.Said(ldapCode) +
                                       Win1252(" : vérifiez son nom et son port, et qu'il "
                                               "fonctionne.")};
    }
    return {LdapOpenStatusOf(ldapCode), Win1252("Le serveur ") + uri + Win1252(" a répondu") +
                                            connection.Said(ldapCode) +
                                            (advice.empty() ? "." : " : " + advice)};
}

// Each call fetches one page. The server's paging cookie stays in this object and the caller holds
// only a number standing for it, so one enumeration can be under way at a time.
int TLdapAccountDatabase::UserEnum(std::unique_ptr<TUserBatch>& batch, std::uint32_t& entriesRead,
                                   std::uint32_t& totalEntries, std::uint32_t& resumeHandle) {
    batch.reset();
    entriesRead = 0;
    totalEntries = 0;
    // Handle 0 starts afresh and drops the cookie of an unfinished enumeration. Any other handle
    // must be the last one given out, since only its cookie is kept.
    if (resumeHandle == 0) {
        Cookie.clear();
    } else if (resumeHandle != LastHandle) {
        return ErrorInvalidParameter;
    }
    TLdapSearch search = AccountSearch(Base, NormalAccountFilter);
    search.PageSize = PageSize;
    search.Cookie = Cookie;
    TLdapPage page;
    const int code = Connection->Search(search, page);
    if (code != LdapSuccess) {
        // The object missing here is the search base, not a user, so the NerrUserNotFound of
        // LdapStatusOf would mislead. Cookie and LastHandle are unchanged by a failure.
        return code == LdapNoSuchObject ? ErrorDsNoSuchObject : LdapStatusOf(code);
    }
    totalEntries = page.Estimate;
    auto accounts = std::make_unique<TUserBatch>();
    accounts->reserve(page.Entries.size());
    for (TLdapEntry& entry : page.Entries) {
        TUserInfo3 info;
        // Entries without a login are dropped, so entriesRead counts the accounts returned and can
        // be below the size of the page, even 0 with more to follow.
        if (ToAccount(entry, info)) {
            accounts->push_back(std::move(info));
        }
    }
    entriesRead = static_cast<std::uint32_t>(accounts->size());
    batch = std::move(accounts);
    // An empty cookie is how the server marks the last page.
    if (page.Cookie.empty()) {
        Cookie.clear();
        LastHandle = 0;
        resumeHandle = 0;
        return ErrorSuccess;
    }
    Cookie = std::move(page.Cookie);
    // Wraps from UINT32_MAX to 1, never to 0, because 0 means the start of an enumeration.
    LastHandle = LastHandle == UINT32_MAX ? 1 : LastHandle + 1;
    resumeHandle = LastHandle;
    return ErrorMoreData;
}

int TLdapAccountDatabase::UserGetInfo(std::string_view login, TUserInfo3& info) {
    // The filter does not ask for the normal-account bit, so an account that UserEnum leaves out
    // can still be found by its login.
    const std::string filter =
        "(&(objectClass=user)(sAMAccountName=" + EscapedFilterValue(login) + "))";
    TLdapSearch search = AccountSearch(Base, filter);
    search.SizeLimit = 2;
    TLdapPage page;
    const int code = Connection->Search(search, page);
    if (code != LdapSuccess && code != LdapSizeLimitExceeded) {
        return LdapStatusOf(code);
    }
    TUserInfo3 found;
    if (page.Entries.empty() || !ToReadAccount(page.Entries[0], found)) {
        return NerrUserNotFound;
    }
    // Written only on success: a login that is not found, or a failed search, leaves the caller's
    // record as it was.
    info = std::move(found);
    return ErrorSuccess;
}

// Sends one guarded modify and waits for its answer. `info` must come from UserGetInfo with its
// Read part intact, since the DN and the old values are taken from there.
int TLdapAccountDatabase::UserSetInfo(std::string_view login, const TUserInfo3& info) {
    const TAccountChange change = ChangeOf(info);
    if (!IsRecordRead(login, change)) {
        return ErrorInvalidParameter; // not a record that UserGetInfo read
    }
    const std::vector<TLdapChange> changes = GuardedChanges(change);
    // Nothing differs from what was read: success without a request, and so without checking that
    // the account is still the same.
    if (changes.empty()) {
        return ErrorSuccess;
    }
    int id = 0;
    int code = Connection->SendModify(info.Read.Key, changes, id);
    if (code != LdapSuccess) {
        return LdapStatusOf(code);
    }
    // A steady clock, so that setting the system time neither shortens nor prolongs the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
    TLdapAnswer answer;
    while (answer.Kind == TLdapAnswer::Silent && std::chrono::steady_clock::now() < deadline) {
        answer = Connection->WaitFor(id, WaitSliceMicroseconds);
    }
    if (answer.Kind == TLdapAnswer::Silent) {
        // The answer is no longer wanted, but the server may already have made the change: a
        // timeout here does not mean that nothing was written.
        Connection->Abandon(id);
        return LdapStatusOf(LdapTimeout);
    }
    if (answer.Kind == TLdapAnswer::Lost && answer.Code == LdapSuccess) {
        // wldap32 may lose the connection without a code: nothing was written.
        return LdapStatusOf(LdapServerDown);
    }
    // A guard that failed comes back as ErrorRevisionMismatch, through LdapNoSuchAttribute or
    // LdapTypeOrValueExists.
    return LdapStatusOf(answer.Code);
}

bool TLdapAccountDatabase::ReconnectOnce() {
    if (!Reconnection) {
        return false;
    }
    // Taken out and cleared before the attempt, so that even a failed one is not repeated and a
    // dead server costs a single extra wait.
    const TDirectoryOptions options = std::move(*Reconnection);
    Reconnection.reset();
    std::unique_ptr<TLdapConnection> connection;
    std::string why;
    if (OpenLdapConnection(options, connection, why) != ErrorSuccess) {
        return false;
    }
    // Replaced only once the new connection is open. Message ids belong to the old one, so this
    // must not happen while modifies are in flight.
    Connection = std::move(connection);
    return true;
}

// Searches in groups, hands each entry found back to the positions that asked for it, then asks
// alone for the logins still unmatched. A login listed twice gets its record at both positions.
void TLdapAccountDatabase::UserGetInfos(std::span<const std::string> logins,
                                        std::vector<TUserInfo3>& infos,
                                        std::vector<int>& statuses) {
    infos.assign(logins.size(), TUserInfo3{});
    statuses.assign(logins.size(), NerrUserNotFound);
    // Logins by their upper-case form, as the directory compares them.
    std::unordered_map<std::string, std::vector<std::size_t>> wanted;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        wanted[UpperAscii(logins[i])].push_back(i);
    }
    // Counts the accounts found for each position, to tell a first match from a second one.
    std::vector<int> matches(logins.size(), 0);
    // A few searches, each an OR of escaped logins.
    constexpr std::size_t LoginsPerSearch = 250;
    for (std::size_t first = 0; first < logins.size(); first += LoginsPerSearch) {
        // The last group takes what is left: 600 logins make searches of 250, 250 and 100.
        const std::size_t last = std::min(logins.size(), first + LoginsPerSearch);
        std::string filter = "(&(objectClass=user)(|";
        for (std::size_t i = first; i < last; ++i) {
            filter += "(sAMAccountName=" + EscapedFilterValue(logins[i]) + ")";
        }
        filter += "))";
        TLdapPage page;
        int code = Connection->Search(AccountSearch(Base, filter), page);
        // An idle connection may have been dropped by the server. Repeating a search changes
        // nothing in the directory, so it is tried again on a new connection; writes have no such
        // retry.
        if (IsLdapServerDown(code) && ReconnectOnce()) {
            code = Connection->Search(AccountSearch(Base, filter), page);
        }
        if (code != LdapSuccess) {
            // This search and the ones after it fail together.
            for (std::size_t i = first; i < logins.size(); ++i) {
                statuses[i] = LdapStatusOf(code);
            }
            return;
        }
        for (TLdapEntry& entry : page.Entries) {
            TUserInfo3 found;
            if (!ToReadAccount(entry, found)) {
                continue;
            }
            // An entry whose name equals no login in ASCII upper case is passed over here; the
            // last loop asks for its login again.
            const auto asked = wanted.find(UpperAscii(*found.Name));
            if (asked == wanted.end()) {
                continue;
            }
            for (const std::size_t i : asked->second) {
                // Only positions of the current group count. With the same login at 3 and 300,
                // each of the two searches finds the account; without the range test both
                // positions would reach two matches and be called not unique.
                if (i >= first && i < last && ++matches[i] == 1) {
                    // Copied rather than moved, as several positions may take the same record.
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
        // Also reached by logins that do not exist, each of which costs one more search.
        if (statuses[i] == NerrUserNotFound) {
            statuses[i] = UserGetInfo(logins[i], infos[i]);
        }
    }
}

// The writes of one UserSetInfos: several modifies in flight on the one
// connection, each its own guarded change with its own answer. Answers are
// awaited oldest first, by their message id: the server answers in order, and
// not every library can wait for any answer at all.
struct TLdapAccountDatabase::TModifyRun {
    std::span<TAccountWrite> Writes;
    TWriteListener& Listener;
    // At least 1 is needed: with 0 there would never be room for a write, and the loop of
    // UserSetInfos would not end.
    std::size_t Window; // how many modifies stay in flight
    // Message id and account, in the order sent; AwaitOldest relies on the front being the oldest.
    std::deque<std::pair<int, TAccountWrite*>> InFlight = {};
    // Index of the first account not yet taken into a group; it only grows.
    std::size_t Next = 0;
    // Once false it stays so: no further group is formed, but what is in flight is still awaited.
    bool Sending = true;

    // The one place where an outcome is recorded. Status and Answered are set before the listener
    // is told, as it reads them from the account.
    void Finish(TAccountWrite& write, int status, bool answered) {
        write.Status = status;
        write.Answered = answered;
        Listener.Finished(write);
        if (status != ErrorSuccess) {
            Sending = false;
        }
    }

    // The accounts that go next, which the listener has heard of. The window
    // is refilled once half of it has come back, so that the listener (a
    // journal flushing its file to disk) hears of groups, not of single
    // accounts.
    std::vector<const TAccountWrite*> NextGroup() {
        std::vector<const TAccountWrite*> group;
        // The min keeps the unsigned subtraction from wrapping if more were in flight than the
        // window holds.
        std::size_t room = Window - std::min(Window, InFlight.size());
        // With a window of 8, half is (8 + 1) / 2 = 4: 5 in flight leave room for 3, so nothing
        // goes yet; 4 in flight leave 4, and a group of 4 goes. With nothing in flight the test is
        // skipped, so the first group fills the window.
        if (!InFlight.empty() && room < (Window + 1) / 2) {
            room = 0;
        }
        while (Sending && group.size() < room && Next < Writes.size()) {
            // Asked for each account; a refusal ends the gathering, but the accounts already in
            // the group still go on to AboutToSend.
            if (!Listener.KeepSending()) {
                Sending = false;
                break;
            }
            group.push_back(&Writes[Next++]);
        }
        // Next has already moved past the refused accounts. They are not taken again, since
        // Sending is now false, and they keep the Status they came with.
        if (!group.empty() && !Listener.AboutToSend(group)) {
            Sending = false;
            group.clear();
        }
        return group;
    }
};

// Alternates between filling the window and taking in the oldest answer. Returns only when nothing
// is in flight, so a stop or a failure still lets the earlier modifies be reported.
void TLdapAccountDatabase::UserSetInfos(std::span<TAccountWrite> writes, TWriteListener& listener) {
    TModifyRun run{writes, listener, WritesInFlight};
    while (true) {
        SendGroup(run, run.NextGroup());
        // A whole group can end without a request, for instance when no value differs; the loop
        // then goes straight on to the next group, as there is no answer to wait for.
        if (run.InFlight.empty()) {
            if (!run.Sending || run.Next == writes.size()) {
                return;
            }
            continue;
        }
        AwaitOldest(run);
    }
}

void TLdapAccountDatabase::SendGroup(TModifyRun& run,
                                     const std::vector<const TAccountWrite*>& group) {
    for (const TAccountWrite* sent : group) {
        // The listener is given const pointers into Writes; the distance from its start gives the
        // index of the same account, here writable. Group pointers must therefore point into this
        // span.
        TAccountWrite& write = run.Writes[static_cast<std::size_t>(sent - run.Writes.data())];
        // Refused on this side, so the outcome is known: nothing was sent, and Answered is true
        // although the server was not asked.
        if (!IsRecordRead(write.Login, write.Info)) {
            run.Finish(write, ErrorInvalidParameter, true);
            continue;
        }
        const std::vector<TLdapChange> changes = GuardedChanges(write.Info);
        if (changes.empty()) {
            run.Finish(write, ErrorSuccess, true);
            continue;
        }
        int id = 0;
        const int code = Connection->SendModify(write.Info.Read.Key, changes, id);
        if (code != LdapSuccess) {
            // Not sent whole: the server may have seen part of the request.
            run.Finish(write, LdapStatusOf(code), false);
            continue;
        }
        // The pointer stays good for the whole run, as the span's accounts are not moved while it
        // lasts.
        run.InFlight.emplace_back(id, &write);
    }
}

// Settles the oldest modify when its answer comes. When none comes, settles all those in flight as
// unanswered and ends the sending. InFlight must not be empty.
void TLdapAccountDatabase::AwaitOldest(TModifyRun& run) {
    // Awaited in short slices so that the listener keeps the progress moving
    // and a cancel is heard while the server is slow.
    TLdapAnswer answer;
    bool cancelled = false;
    // A fresh delay for each answer awaited, not one for the whole run, so a long run is not cut
    // short while the server keeps answering.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
    while (answer.Kind == TLdapAnswer::Silent && std::chrono::steady_clock::now() < deadline) {
        answer = Connection->WaitFor(run.InFlight.front().first, WaitSliceMicroseconds);
        // The listener is asked only after a silent slice; an answer that has arrived is taken
        // before any cancel.
        if (answer.Kind == TLdapAnswer::Silent && !run.Listener.StillWaiting()) {
            cancelled = true;
            break;
        }
    }
    if (answer.Kind != TLdapAnswer::Answered) {
        // No answer: the connection is lost, the server is silent or the
        // user stopped waiting, and whether the changes in flight were made
        // is unknown.
        const bool lost = answer.Kind == TLdapAnswer::Lost;
        // A loss keeps the library's code when it gives one and counts as server down otherwise;
        // silence and a cancel both take the timeout code, which the cancel then replaces with
        // ErrorCancelled.
        const int code = lost && answer.Code != LdapSuccess ? answer.Code
                         : lost                             ? LdapServerDown
                                                            : LdapTimeout;
        for (auto& [id, write] : run.InFlight) {
            // An abandon is itself a message to the server, so it is sent only while the
            // connection still stands.
            if (!lost) {
                Connection->Abandon(id);
            }
            run.Finish(*write, cancelled ? ErrorCancelled : LdapStatusOf(code), false);
        }
        run.InFlight.clear();
        run.Sending = false;
        return;
    }
    // Refers to the account in Writes, not to the queue's entry, so it outlives the pop.
    TAccountWrite& write = *run.InFlight.front().second;
    run.InFlight.pop_front();
    if (answer.Code != LdapSuccess) {
        write.Said = std::move(answer.Said);
    }
    run.Finish(write, LdapStatusOf(answer.Code), true);
}

// The Windows status for an LDAP result code.
int LdapStatusOf(int ldapCode) {
    // Several codes share a status, so the LDAP code cannot be had back from the result; callers
    // that must tell codes apart test them before coming here.
    switch (ldapCode) {
    case LdapSuccess:
        return ErrorSuccess;
    case LdapServerDown:
    case LdapConnectError:
        return ErrorRpcServerUnavailable;
    case LdapTimeout:
    case LdapTimeLimitExceeded:
        return ErrorTimeout;
    case LdapInvalidCredentials:
    case LdapInappropriateAuth:
    case LdapLocalError: // a SASL mechanism without credentials
        return ErrorLogonFailure;
    case LdapInsufficientAccess:
    case LdapUnwillingToPerform:
        return ErrorAccessDenied;
    case LdapStrongAuthRequired:
    case LdapConfidentialityRequired:
        return ErrorDsStrongAuthRequired;
    case LdapNoSuchObject:
        return NerrUserNotFound;
    // What a guarded change meets when another writer came first: the value to delete is gone, or
    // the one to add is already there.
    case LdapNoSuchAttribute:
    case LdapTypeOrValueExists:
        return ErrorRevisionMismatch;
    case LdapBusy:
    case LdapUnavailable:
        return ErrorDsBusy;
    case LdapNoMemory:
        return ErrorNotEnoughMemory;
    case LdapAuthMethodNotSupported:
    case LdapNotSupported:
    case LdapUnavailableCriticalExtension:
        return ErrorNotSupported;
    case LdapParamError:
    case LdapConstraintViolation:
    case LdapInvalidSyntax:
    case LdapFilterError:
        return ErrorInvalidParameter;
    default:
        return ErrorGenFailure;
    }
}

bool IsLdapServerDown(int ldapCode) {
    return ldapCode == LdapServerDown || ldapCode == LdapConnectError;
}

// While opening, an unreachable server is ErrorDsServerDown; once open, LdapStatusOf gives
// ErrorRpcServerUnavailable, which stands for a connection lost during a call.
int LdapOpenStatusOf(int ldapCode) {
    return IsLdapServerDown(ldapCode) ? ErrorDsServerDown : LdapStatusOf(ldapCode);
}
