// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/ApplicationIcon.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Checks that the application icon comes in the usual sizes and that the packaging files agree
// with the name the program gives its window. The packaging folder is found relative to the
// fixtures, so these tests need the source tree. DesktopFileName is the reference: it forms the
// file names and is then searched for inside the files.
const QString Packaging = QString::fromUtf8(CONCORDIX_FIXTURES "/../../packaging/");

TEST(ApplicationIconTest, EverySizeIsDrawn) {
    const QIcon icon = ApplicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        // Both checks are needed, because QIcon can scale a larger image down: a pixmap of the
        // right size does not prove that this size was supplied.
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        EXPECT_EQ(icon.pixmap(size).size(), QSize(size, size)) << size;
    }
}

// The window, the desktop entry, its icon files and the AppStream metadata
// all go by one name.
TEST(ApplicationIconTest, DesktopEntryIconAndMetadataShareTheName) {
    const QString id = DesktopFileName();
    QFile desktop(Packaging + id + QStringLiteral(".desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly)) << desktop.fileName().toStdString();
    const QString entry = QString::fromUtf8(desktop.readAll());
    // The line breaks on both sides demand a whole line, so a longer name that merely starts with
    // the id does not pass.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=") + id + QStringLiteral("\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=concordix\n")));
    EXPECT_TRUE(QFile::exists(Packaging + QStringLiteral("icons/") + id + QStringLiteral(".svg")));
    QFile metainfo(Packaging + id + QStringLiteral(".metainfo.xml"));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    const QString metadata = QString::fromUtf8(metainfo.readAll());
    EXPECT_TRUE(metadata.contains(QStringLiteral("<id>") + id + QStringLiteral("</id>")));
    EXPECT_TRUE(metadata.contains(QStringLiteral("<launchable type=\"desktop-id\">") + id +
                                  QStringLiteral(".desktop</launchable>")));
}

} // namespace
