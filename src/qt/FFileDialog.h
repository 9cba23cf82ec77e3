// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The dialog of "Ouvrir": its file types, its French columns.
void SetUpPersonFileDialog(QFileDialog& dialog);

// The open-file dialog of "Ouvrir", all in French: Qt's own dialog with
// French sizes and file types whatever the session's locale. An empty text
// when the user cancelled.
QString ChoosePersonFile(QWidget* parent, const QString& startPath);
