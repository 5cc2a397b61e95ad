/*
 * Turns passwords into self-contained libsodium hash strings and checks typed passwords against
 * them, initialising the library on first use.
 */
#include "PasswordHash.h"

#include <sodium.h>

#include "Errors.h"

namespace {
void ensureSodium() {
  // sodium_init returns 1 when already initialised, so only negatives count as failure.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw TAppError(QStringLiteral("Не удалось инициализировать библиотеку шифрования"));
}
}  // namespace

namespace PasswordHash {

QString Hash(const QString& password) {
  ensureSodium();
  const QByteArray utf8 = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw TAppError(QStringLiteral("Недостаточно памяти для вычисления пароля"));
  return QString::fromLatin1(out);
}

bool Verify(const QString& storedHash, const QString& typed) {
  ensureSodium();
  const QByteArray hash = storedHash.toLatin1();
  // The verifier reads a NUL-terminated string of at most crypto_pwhash_STRBYTES including the
  // terminator, hence >=.
  if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  const QByteArray utf8 = typed.toUtf8();
  return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

}  // namespace PasswordHash
