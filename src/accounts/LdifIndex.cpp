// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdifIndex.h"

#include <charconv>
#include <functional>

#include "text/SystemError.h"

int TLdifIndex::Read(std::string bytes, TLdifFault& fault) {
    Clear();
    FileBytes = std::move(bytes);
    const int status = ParseLdif(
        FileBytes, [this](const TLdifEntryView& view) { Add(view); }, fault);
    if (status != ErrorSuccess) {
        Clear();
    }
    return status;
}

void TLdifIndex::Clear() {
    // Not `*this = {}`: a string assigned an empty one keeps its buffer.
    TLdifIndex released = std::move(*this);
    *this = TLdifIndex{};
}

TLdifIndex::TTextAt TLdifIndex::Keep(std::string_view text) {
    const std::less<const char*> before;
    const char* const first = FileBytes.data();
    const char* const last = first + FileBytes.size();
    TTextAt at;
    at.Length = static_cast<std::uint32_t>(text.size());
    if (!before(text.data(), first) && !before(last, text.data() + text.size())) {
        at.From = TTextAt::TFrom::File;
        at.Offset = static_cast<std::size_t>(text.data() - first);
    } else {
        at.From = TTextAt::TFrom::Store;
        at.Offset = Store.size();
        Store += text;
    }
    return at;
}

void TLdifIndex::Add(const TLdifEntryView& view) {
    if (view.IsChange) {
        return;
    }
    TEntry entry;
    entry.Dn = Keep(view.Dn);
    entry.End = view.End;
    const auto keep = [this](const TLdifLineView* line) {
        return line == nullptr ? TTextAt{} : Keep(line->Value);
    };
    const auto lineAt = [this](const TLdifLineView* line) {
        return line == nullptr ? TLineAt{}
                               : TLineAt{line->Begin, line->End, line->BreakEnd, Keep(line->Type)};
    };
    const TLdifLineView* login = view.Find("sAMAccountName");
    const TLdifLineView* fullName = view.Find("displayName");
    const TLdifLineView* userComment = view.Find("comment");
    entry.Login = keep(login);
    entry.FullName = keep(fullName);
    entry.UsrComment = keep(userComment);
    entry.Comment = keep(view.Find("description"));
    entry.FullNameLine = lineAt(fullName);
    entry.UsrCommentLine = lineAt(userComment);
    // A normal account: a login and the normal-account bit in its flags, a
    // whole decimal number as the directory writes it.
    if (const TLdifLineView* flags = view.Find("userAccountControl");
        login != nullptr && flags != nullptr) {
        const std::string_view text = flags->Value;
        const char* const end = text.data() + text.size();
        long long value = 0;
        const std::size_t sign = text.starts_with('+') ? 1 : 0;
        const auto [stop, error] = std::from_chars(text.data() + sign, end, value);
        if (!text.empty() && error == std::errc{} && stop == end && (value & UfNormalAccount)) {
            entry.Flags = static_cast<std::uint32_t>(value);
            entry.NormalAccount = true;
        }
    }
    if (entry.NormalAccount) {
        AccountEntries.push_back(static_cast<std::uint32_t>(AllEntries.size()));
    }
    AllEntries.push_back(entry);
}

std::optional<std::string_view> TLdifIndex::Text(const TTextAt& at) const {
    switch (at.From) {
    case TTextAt::TFrom::File:
        return std::string_view(FileBytes).substr(at.Offset, at.Length);
    case TTextAt::TFrom::Store:
        return std::string_view(Store).substr(at.Offset, at.Length);
    case TTextAt::TFrom::Absent:
        break;
    }
    return std::nullopt;
}

TDirectoryText TLdifIndex::DirectoryText(const TTextAt& at) const {
    const auto text = Text(at);
    return text ? TDirectoryText(std::string(*text)) : std::nullopt;
}

TUserInfo3 TLdifIndex::Record(const TEntry& entry) const {
    TUserInfo3 info;
    info.Name = String(entry.Login);
    info.Flags = entry.NormalAccount ? entry.Flags : 0;
    info.FullName = DirectoryText(entry.FullName);
    info.UsrComment = DirectoryText(entry.UsrComment);
    info.Comment = DirectoryText(entry.Comment);
    info.Read = {String(entry.Dn), *info.Name, info.FullName, info.UsrComment};
    return info;
}
