#pragma once
#include <QString>

// User passwords are kept only as salted hashes (Argon2id through libsodium).
namespace PasswordHash {
QString Hash(const QString& password);
// True when the typed password matches the stored hash. An empty or
// malformed hash matches nothing.
bool Verify(const QString& storedHash, const QString& typed);
}  // namespace PasswordHash
