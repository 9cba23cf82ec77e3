// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QSortFilterProxyModel>

#include "forms/FormTexts.h"
#include "qt/QtText.h"

namespace {

// The file list's size, type and date columns, which Qt words from the session's
// locale and its own English texts, worded in French instead.
class TFrenchFileColumns : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The view's index belongs to this proxy, so it is mapped to the source before the file is
    // looked up. Other roles and the name column pass through, which keeps icons and names as Qt
    // gives them.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || index.column() < SizeColumn || index.column() > DateColumn) {
            return QSortFilterProxyModel::data(index, role);
        }
        const QFileInfo info = FileInfo(mapToSource(index));
        if (index.column() == SizeColumn) {
            // A directory's size cell stays blank.
            return info.isDir() ? QString() : QLocale().formattedDataSize(info.size());
        }
        if (index.column() == DateColumn) {
            return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
        }
        if (info.isDir()) {
            return Fr("Dossier");
        }
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
        // A type with no description still gets a word in its cell.
        return type.comment().isEmpty() ? Fr("Fichier") : type.comment();
    }

protected:
    // Qt passes source indexes here, unlike in data(), so they are not mapped again. Sizes and
    // dates compare as values: 900 bytes comes before 10 kB, where their texts would sort the
    // other way.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        if (left.column() == SizeColumn) {
            return FileInfo(left).size() < FileInfo(right).size();
        }
        if (left.column() == DateColumn) {
            return FileInfo(left).lastModified() < FileInfo(right).lastModified();
        }
        return QSortFilterProxyModel::lessThan(left, right);
    }

private:
    static constexpr int SizeColumn = 1;
    static constexpr int TypeColumn = 2;
    static constexpr int DateColumn = 3;

    QFileInfo FileInfo(const QModelIndex& sourceIndex) const {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // With no file system model as source, an empty QFileInfo stands in, and callers need no
        // null check.
        return files != nullptr ? files->fileInfo(sourceIndex) : QFileInfo();
    }
};

} // namespace

void SetUpPersonFileDialog(QFileDialog& dialog) {
    namespace T = PersonFileDialogTexts;
    // Qt reads the patterns from the last parentheses, separated by spaces,
    // and hides them: the names show as written, the Windows form included.
    QString patterns = Fr(T::SconetPatterns);
    // For example, "*.a;*.b" becomes "*.a *.b".
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(
        {Fr(T::SconetFiles) + Fr(" (") + patterns + Fr(")"), Fr(T::AllFiles) + Fr(" (*)")});
    // Must come before setProxyModel, which has no effect on a native dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog sets its own file model as the proxy's source and, as parent, deletes the proxy.
    dialog.setProxyModel(new TFrenchFileColumns(&dialog));
}

QString ChoosePersonFile(QWidget* parent, const QString& startPath) {
    QFileDialog dialog(parent, QString(), startPath);
    SetUpPersonFileDialog(dialog);
    // The emptiness test protects constFirst(), which needs at least one element.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}
