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

TLdifAccountLines AccountLines(const TLdifEntryView& view) {
    TLdifAccountLines lines;
    lines.Login = view.Find("sAMAccountName");
    lines.FullName = view.Find("displayName");
    lines.UsrComment = view.Find("comment");
    lines.Comment = view.Find("description");
    if (const TLdifLineView* flags = view.Find("userAccountControl");
        lines.Login != nullptr && flags != nullptr) {
        const std::string_view text = flags->Value;
        const char* const end = text.data() + text.size();
        long long value = 0;
        const std::size_t sign = text.starts_with('+') ? 1 : 0;
        const auto [stop, error] = std::from_chars(text.data() + sign, end, value);
        if (!text.empty() && error == std::errc{} && stop == end && (value & UfNormalAccount)) {
            lines.Flags = static_cast<std::uint32_t>(value);
            lines.NormalAccount = true;
        }
    }
    return lines;
}

TUserInfo3 LdifRecord(const TLdifEntryView& view) {
    const TLdifAccountLines lines = AccountLines(view);
    const auto text = [](const TLdifLineView* line) {
        return line == nullptr ? TDirectoryText() : TDirectoryText(std::string(line->Value));
    };
    TUserInfo3 info;
    info.Name = lines.Login == nullptr ? std::string() : std::string(lines.Login->Value);
    info.Flags = lines.NormalAccount ? lines.Flags : 0;
    info.FullName = text(lines.FullName);
    info.UsrComment = text(lines.UsrComment);
    info.Comment = text(lines.Comment);
    info.Read = {std::string(view.Dn), *info.Name, info.FullName, info.UsrComment};
    return info;
}

void TLdifIndex::Add(const TLdifEntryView& view) {
    if (view.IsChange) {
        return;
    }
    const TLdifAccountLines lines = AccountLines(view);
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
    entry.Login = keep(lines.Login);
    entry.FullName = keep(lines.FullName);
    entry.UsrComment = keep(lines.UsrComment);
    entry.Comment = keep(lines.Comment);
    entry.FullNameLine = lineAt(lines.FullName);
    entry.UsrCommentLine = lineAt(lines.UsrComment);
    entry.Flags = lines.Flags;
    entry.NormalAccount = lines.NormalAccount;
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
