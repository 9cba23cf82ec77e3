// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FConnexion.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>

#include "forms/WindowMessages.h"
#include "qt/QtText.h"

namespace {

// The keys of the last choices in the user's settings; the password has none.
const QString ServerKey = Fr("connexion/serveur");
const QString BaseKey = Fr("connexion/base");
const QString IdentityKey = Fr("connexion/identite");
const QString AuthorityKey = Fr("connexion/autorite");

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Drops spaces around the text, which pasted addresses and names often bring. The password does
// not pass through here, as a space can be part of it.
std::string ToUtf8(const QLineEdit* edit) {
    return edit->text().trimmed().toStdString();
}

} // namespace

// Fills the fields from `shown` and displays `failure`, the reason the last attempt did not
// succeed. The password field starts empty each time and has to be typed again.
TFormConnexion::TFormConnexion(const TDirectoryChoice& shown, const std::string& failure,
                               QWidget* parent)
    : QDialog(parent), LabelEchec(new QLabel(this)), EditServeur(new QLineEdit(this)),
      EditBase(new QLineEdit(this)), EditIdentite(new QLineEdit(this)),
      EditMotDePasse(new QLineEdit(this)), EditAutorite(new QLineEdit(this)),
      ButtonAutorite(new QPushButton(Fr("Parcourir…"), this)),
      ButtonConnexion(new QPushButton(Fr("Se connecter"), this)),
      ButtonAnnuler(new QPushButton(Fr("Annuler"), this)) {
    setWindowTitle(Fr(FormConnexionTexts::Caption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumWidth(520);

    LabelEchec->setTextFormat(Qt::PlainText); // a server's words, never markup
    LabelEchec->setWordWrap(true);
    LabelEchec->setText(ToQString(failure));
    LabelEchec->setStyleSheet(Fr("color: #a00000;"));
    // On a first attempt there is no failure, and a hidden label takes no room in the layout.
    LabelEchec->setVisible(!failure.empty());

    EditServeur->setPlaceholderText(Fr(FormConnexionTexts::ServerHint));
    EditBase->setPlaceholderText(Fr(FormConnexionTexts::BaseHint));
    EditIdentite->setPlaceholderText(Fr(FormConnexionTexts::IdentityHint));
    EditMotDePasse->setEchoMode(QLineEdit::Password);
    EditAutorite->setPlaceholderText(Fr(FormConnexionTexts::AuthorityHint));

    EditServeur->setText(FromUtf8(shown.Directory));
    EditBase->setText(FromUtf8(shown.BaseDn));
    EditIdentite->setText(FromUtf8(shown.BindDn));
    EditAutorite->setText(FromUtf8(shown.TlsCaFile));

    auto* authority = new QHBoxLayout;
    authority->addWidget(EditAutorite, 1);
    authority->addWidget(ButtonAutorite);
    auto* form = new QFormLayout;
    form->addRow(Fr("&Serveur :"), EditServeur);
    form->addRow(Fr("&Base :"), EditBase);
    form->addRow(Fr("&Identité :"), EditIdentite);
    form->addRow(Fr("&Mot de passe :"), EditMotDePasse);
    // This row holds a layout, for which addRow would make a label without a buddy. The label is
    // made by hand so that its shortcut, Alt+A, reaches the edit box.
    auto* authorityLabel = new QLabel(Fr("&Autorité (TLS) :"), this);
    authorityLabel->setBuddy(EditAutorite);
    form->addRow(authorityLabel, authority);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonConnexion);
    buttons->addWidget(ButtonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelEchec);
    layout->addLayout(form);
    layout->addLayout(buttons);

    ButtonConnexion->setDefault(true);
    connect(ButtonAutorite, &QPushButton::clicked, this, &TFormConnexion::ButtonAutoriteClick);
    connect(ButtonConnexion, &QPushButton::clicked, this, &TFormConnexion::ButtonConnexionClick);
    connect(ButtonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // The first field still to fill has the focus: the password after a
    // failure with an identity, the server otherwise.
    if (EditServeur->text().isEmpty() || EditIdentite->text().isEmpty()) {
        EditServeur->setFocus();
    } else {
        EditMotDePasse->setFocus();
    }
}

// TQtConnectionDialog keeps the form after it closes, so a password that was not taken would
// otherwise stay in the field.
TFormConnexion::~TFormConnexion() {
    EditMotDePasse->clear();
}

TDirectoryChoice TFormConnexion::Choice() const {
    // The values are matched to the fields by position: directory, base, identity, authority. All
    // are strings, so a swapped pair would compile without a word.
    return {ToUtf8(EditServeur), ToUtf8(EditBase), ToUtf8(EditIdentite), ToUtf8(EditAutorite)};
}

// Hands the password over once: the field is emptied, and a second call gives an empty one. The
// caller must have reserved room, because bytes beyond the capacity of `password` are cut off.
void TFormConnexion::TakePassword(std::string& password) {
    QString typed = EditMotDePasse->text();
    QByteArray bytes = typed.toUtf8();
    password.assign(bytes.constData(),
                    std::min(static_cast<std::size_t>(bytes.size()), password.capacity()));
    bytes.fill('\0');
    typed.fill(QChar(0));
    EditMotDePasse->clear();
}

void TFormConnexion::ButtonAutoriteClick() {
    const QString file = QFileDialog::getOpenFileName(
        this, Fr("Certificat de l'autorité du serveur"), EditAutorite->text(),
        Fr(FormConnexionTexts::AuthorityFilterName) + Fr(";;Tous les fichiers (*)"));
    // Cancelling gives an empty name, and the path already in the field is then kept.
    if (!file.isEmpty()) {
        EditAutorite->setText(file);
    }
}

void TFormConnexion::ButtonConnexionClick() {
    // Only the server is required. Returning without accept() keeps the dialog open with the other
    // fields as typed.
    if (EditServeur->text().trimmed().isEmpty()) {
        LabelEchec->setText(Fr(FormConnexionTexts::NoServer));
        LabelEchec->setVisible(true);
        EditServeur->setFocus();
        return;
    }
    accept();
}

TQtConnectionDialog::~TQtConnectionDialog() = default;

bool TQtConnectionDialog::Ask(const TDirectoryChoice& shown, const std::string& failure,
                              TDirectoryChoice& chosen) {
    // Each attempt gets a new form, which replaces the last one. It is kept after exec so that
    // TakePassword can still read its field.
    Dialog = std::make_unique<TFormConnexion>(shown, failure);
    if (Dialog->exec() != QDialog::Accepted) {
        // On a refusal `chosen` is left untouched.
        return false;
    }
    chosen = Dialog->Choice();
    return true;
}

void TQtConnectionDialog::TakePassword(std::string& password) {
    // Before the first Ask there is no form, and the password is left as it was.
    if (Dialog) {
        Dialog->TakePassword(password);
    }
}

std::unique_ptr<TProgressView> TQtConnectionDialog::ConnectingProgress() {
    return std::make_unique<TFormProgression>(nullptr);
}

TDirectoryChoice TSettingsKeptConnection::Load() const {
    const auto kept = [this](const QString& key) {
        // A key that was never saved gives an empty string, so a first run shows blank fields.
        return Settings.value(key).toString().toUtf8().toStdString();
    };
    // Positional again: the keys must follow the order of TDirectoryChoice's fields.
    return {kept(ServerKey), kept(BaseKey), kept(IdentityKey), kept(AuthorityKey)};
}

void TSettingsKeptConnection::Save(const TDirectoryChoice& choice) {
    Settings.setValue(ServerKey, FromUtf8(choice.Directory));
    Settings.setValue(BaseKey, FromUtf8(choice.BaseDn));
    Settings.setValue(IdentityKey, FromUtf8(choice.BindDn));
    Settings.setValue(AuthorityKey, FromUtf8(choice.TlsCaFile));
    // Which directory, as whom: the user's own business. A folder made for
    // the settings is its owner's alone, and so is the file.
    const QString file = Settings.fileName();
    const QString folder = QFileInfo(file).absolutePath();
    // Only a folder created here has its permissions narrowed; one that already exists keeps those
    // it has.
    if (!QDir(folder).exists() && QDir().mkpath(folder)) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Qt may delay its writing. Without this sync, a first save might find no file yet and leave
    // its permissions unset.
    Settings.sync();
    // The file can still be missing if it could not be written; there is then nothing to restrict.
    if (QFile::exists(file)) {
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
}
