#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Passwords of mail boxes, sealed (libsodium secretbox, a random nonce per
// value) under a 32-byte key of this user on this workstation. The key sits in
// an owner-only file beside apidata.ini, made from the system's random source
// at first use; a copy of the database alone reveals no password.
namespace MailSecret {

// The prefix of a sealed value; what follows is base64 of nonce and box.
inline const QString kMarker = QStringLiteral("ovbox1:");
// The refusal of a value this installation cannot open.
inline const QString kCannotUnsealText = QStringLiteral(
    "Пароль почтового ящика не удалось расшифровать. Укажите его заново в окне \"Почтовые ящики\".");

// The key file (…/mailbox.key in the user's configuration folder).
QString KeyFilePath();

bool IsSealed(const QString& stored);
// Seals a clear password (an empty one stays empty). Makes the key file when
// there is none; throws TFileError when it cannot be made or read.
QString Seal(const QString& clear, const QString& keyFile = KeyFilePath());
// The clear password of a stored value: a sealed value opened with the key, an
// unmarked value (stored in clear by an earlier version) as it is. Nothing
// when the value cannot be opened here (sealed under another key, damaged).
std::optional<QString> Unseal(const QString& stored, const QString& keyFile = KeyFilePath());

}  // namespace MailSecret
