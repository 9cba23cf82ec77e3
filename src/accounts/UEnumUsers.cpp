#include "accounts/UEnumUsers.h"

#include "text/SystemError.h"
#include "text/Windows1252.h"

TInfoUser ToInfoUser(const TUserInfo3& info) {
    TInfoUser user;
    user.UserName = info.Name ? Utf8ToWindows1252Exact(*info.Name) : std::string();
    user.FullName = info.FullName ? Utf8ToWindows1252Exact(*info.FullName) : std::string();
    user.UserCommentAbsent = !info.UsrComment.has_value();
    if (info.UsrComment) {
        user.UserComment = Utf8ToWindows1252Exact(*info.UsrComment);
    }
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
