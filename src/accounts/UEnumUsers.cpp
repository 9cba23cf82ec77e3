#include "accounts/UEnumUsers.h"

#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

void CopyText(const TDirectoryText& from, bool& absent, std::string& to) {
    absent = !from.has_value();
    to = from ? Utf8ToWindows1252Exact(*from) : std::string();
}

} // namespace

TInfoUser ToInfoUser(const TUserInfo3& info) {
    TInfoUser user;
    CopyText(info.Name, user.UserNameAbsent, user.UserName);
    CopyText(info.Password, user.PasswordAbsent, user.Password);
    user.PasswordAge = info.PasswordAge;
    user.Priv = info.Priv;
    CopyText(info.HomeDir, user.HomeDirAbsent, user.HomeDir);
    CopyText(info.Comment, user.CommentAbsent, user.Comment);
    user.Flags = info.Flags;
    CopyText(info.ScriptPath, user.ScriptPathAbsent, user.ScriptPath);
    user.AuthFlags = info.AuthFlags;
    CopyText(info.FullName, user.FullNameAbsent, user.FullName);
    CopyText(info.UsrComment, user.UserCommentAbsent, user.UserComment);
    CopyText(info.Parms, user.ParmsAbsent, user.Parms);
    CopyText(info.Workstations, user.WorkstationsAbsent, user.Workstations);
    user.LastLogon = info.LastLogon;
    user.LastLogoff = info.LastLogoff;
    user.AcctExpires = info.AcctExpires;
    user.MaxStorage = info.MaxStorage;
    user.UnitsPerWeek = info.UnitsPerWeek;
    if (info.LogonHours) {
        user.LogonHours = *info.LogonHours;
    }
    user.BadPwCount = info.BadPwCount;
    user.NumLogons = info.NumLogons;
    CopyText(info.LogonServer, user.LogonServerAbsent, user.LogonServer);
    user.CountryCode = info.CountryCode;
    user.CodePage = info.CodePage;
    user.UserId = info.UserId;
    user.PrimaryGroupId = info.PrimaryGroupId;
    CopyText(info.Profile, user.ProfileAbsent, user.Profile);
    CopyText(info.HomeDirDrive, user.HomeDirDriveAbsent, user.HomeDirDrive);
    user.PasswordExpired = info.PasswordExpired;
    return user;
}

std::string EnumerationErrorMessage() {
    return Win1252("Erreur lors de la lecture des utilisateurs du domaine.");
}

TEnumUsers::TEnumUsers(TAccountDatabase& database, TErrorCallback onError)
    : OnError(std::move(onError)), database_(database) {}

TEnumUsers::~TEnumUsers() {
    database_.BufferFree(batch_);
}

int TEnumUsers::Fetch() {
    database_.BufferFree(batch_); // the previous batch goes before the next comes
    entriesRead_ = 0;
    lastStatus_ = database_.UserEnum(batch_, entriesRead_, totalEntries_, resumeHandle_);
    if (lastStatus_ != ErrorSuccess && lastStatus_ != ErrorMoreData) {
        database_.BufferFree(batch_);
        entriesRead_ = 0;
        if (OnError) {
            OnError(EnumerationErrorMessage(), lastStatus_);
        }
        return lastStatus_;
    }
    if (!batch_ || batch_->size() < entriesRead_) {
        entriesRead_ = batch_ ? static_cast<std::uint32_t>(batch_->size()) : 0;
    }
    return ErrorSuccess;
}

int TEnumUsers::First() {
    position_ = 0;
    resumeHandle_ = 0;
    database_.BufferFree(batch_);
    return Fetch();
}

bool TEnumUsers::Next(TInfoUser& info, int& status) {
    // A batch may come empty while more follow: fetch until one has accounts.
    while (position_ == entriesRead_ && lastStatus_ == ErrorMoreData) {
        const int fetched = Fetch();
        if (fetched != ErrorSuccess) {
            status = fetched;
            return false;
        }
        position_ = 0;
    }
    status = ErrorSuccess;
    if (position_ >= entriesRead_) {
        return false;
    }
    info = ToInfoUser((*batch_)[position_]);
    ++position_;
    return true;
}
