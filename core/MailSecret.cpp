/*
 * Turns mailbox passwords into marked text for storage and back, using libsodium's secretbox and a
 * key kept in a file. Seal and Unseal both get the key through readKey, but just Seal passes
 * create, so opening a value never makes a key file. A sealed value carries its own nonce, so the
 * key and the text are enough to open it. Seal reports trouble by throwing, while Unseal returns
 * nullopt for a key or value it cannot use.
 */
#include "MailSecret.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sodium.h>

#include "ApiKey.h"
#include "Errors.h"

namespace MailSecret {
namespace {

constexpr qsizetype kKeyBytes = crypto_secretbox_KEYBYTES;

// The static runs sodium_init once; a failure is remembered, so later calls throw as well.
void ensureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw TAppError(QStringLiteral("Не удалось подготовить шифрование паролей."));
}

// The key, read from the file; with create, a new key is written when the
// file is missing. An empty result when there is no usable key.
QByteArray readKey(const QString& path, bool create) {
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    // Asks for one byte more than a key holds, so an overlong file fails the size test instead of
    // passing as its first 32 bytes.
    const QByteArray key = file.read(kKeyBytes + 1);
    if (key.size() == kKeyBytes) return key;
    if (!create) return {};
    throw TFileError(QStringLiteral("Файл ключа паролей повреждён: ") + QDir::toNativeSeparators(path));
  }
  // A file that exists but cannot be opened is not replaced: a new key would leave the values
  // sealed under the old one unreadable.
  if (!create || QFileInfo::exists(path)) {
    if (create) throw TFileError(QStringLiteral("Не удалось прочитать файл ключа паролей: ") + QDir::toNativeSeparators(path));
    return {};
  }
  QByteArray key(kKeyBytes, Qt::Uninitialized);
  randombytes_buf(key.data(), size_t(key.size()));
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QSaveFile puts the file in place at commit, so a failed write leaves no partial key.
  QSaveFile out(path);
  // Owner-only before a byte of the key is written.
  if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      out.write(key) != key.size() || !out.commit())
    throw TFileError(QStringLiteral("Не удалось записать файл ключа паролей: ") + QDir::toNativeSeparators(path));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return key;
}

}  // namespace

QString KeyFilePath() {
  return QFileInfo(ApiKey::FilePath()).absolutePath() + QStringLiteral("/mailbox.key");
}

bool IsSealed(const QString& stored) { return stored.startsWith(kMarker); }

QString Seal(const QString& clear, const QString& keyFile) {
  if (clear.isEmpty()) return {};
  ensureSodium();
  const QByteArray key = readKey(keyFile, true);
  const QByteArray plain = clear.toUtf8();
  // Layout: nonce (24 bytes), MAC (16), ciphertext. A 5-byte password gives 45 bytes, 60
  // characters of base64 after the marker.
  QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                        quint64(plain.size()), nonce, reinterpret_cast<const unsigned char*>(key.constData()));
  return kMarker + QString::fromLatin1(out.toBase64());
}

std::optional<QString> Unseal(const QString& stored, const QString& keyFile) {
  // Returned before the key is touched, so unmarked values need no key file.
  if (!IsSealed(stored)) return stored;
  ensureSodium();
  const QByteArray key = readKey(keyFile, false);
  if (key.isEmpty()) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const QByteArray& box = *decoded;
  const qsizetype head = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  // Keeps the size below from going negative; exactly 40 bytes is a sealed empty text.
  if (box.size() < head) return std::nullopt;
  QByteArray plain(box.size() - head, Qt::Uninitialized);
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
  // The length passed covers MAC and ciphertext without the nonce. The MAC is checked first, so a
  // wrong key or a changed byte ends in nullopt, not in garbled text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 quint64(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                 reinterpret_cast<const unsigned char*>(key.constData())) != 0)
    return std::nullopt;
  return QString::fromUtf8(plain);
}

}  // namespace MailSecret
