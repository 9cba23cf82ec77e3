// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QLabel>
#include <QString>

// A status bar panel whose text, when the panel is too narrow for it, ends in
// "…" and is shown whole in the panel's tooltip. It asks for its whole text's
// width and can be given less.
class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(QWidget* parent);

    // `tip`: the tooltip whatever the width; empty for the text itself when
    // it is cut.
    void SetFullText(const QString& text, const QString& tip = {});
    const QString& FullText() const { return Full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowElided();

    QString Full;
    QString Tip;
};
