#include "reconcile/AccountRecords.h"

#include "accounts/UComment.h"
#include "reconcile/UserInterface.h"
#include "text/SystemError.h"

std::vector<TAccountRecord> LoadAccountRecords(TAccountDatabase& database,
                                               const TEnumUsers::TErrorCallback& onError) {
    std::vector<TAccountRecord> records;
    TComment comment;
    TEnumUsers users(database, onError);
    users.First(); // a failure leaves no batch, so the first Next ends the walk
    TInfoUser info;
    int status = 0;
    while (users.Next(info, status)) {
        if (info.FullName.empty() || info.UserCommentAbsent) {
            continue;
        }
        comment.LoadText(info.UserComment);
        if (comment.GetTag() != "KOVA") {
            continue;
        }
        const int surnameLength = comment.GetSurnameLength();
        records.push_back({info.UserName, SurnameOfFullName(info.FullName, surnameLength),
                           GivenNamesOfFullName(info.FullName, surnameLength),
                           comment.GetBirthDate()});
    }
    return records;
}

std::vector<TAccountRecord> LoadAccountRecords(TAccountDatabase& database, TUserInterface& ui) {
    return LoadAccountRecords(database, [&ui](const std::string& message, int code) {
        ui.ShowMessage(message + "\n" + SystemErrorText(code));
    });
}
