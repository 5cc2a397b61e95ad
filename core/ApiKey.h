#pragma once
#include <QString>

// The key of the company, bank and address suggestions service. It is kept in
// apidata.ini in the user's own configuration folder, readable by its owner
// only, never in the program folder; it is never shown or logged.
namespace ApiKey {

// The file holding the key (…/apidata.ini in the per-user configuration folder).
QString FilePath();
// The key: DadataAPIKey of the file. When the file or the key is missing, the
// installation's default key (the environment variable ORVANTA_DADATA_KEY) is
// taken and, when there is one, written to the file (owner-only).
QString ReadDadataKey(const QString& filePath = FilePath());

// The base address of the service: DadataBaseUrl of the same file, or
// kDefaultBaseUrl when it is missing or empty.
inline const QString kDefaultBaseUrl = QStringLiteral("https://suggestions.dadata.ru");
QString ReadDadataBaseUrl(const QString& filePath = FilePath());

// Another "name=value" of the same file (the mail settings: SmtpCaFile,
// SmtpTestHost, SmtpTestLogin); empty when missing.
QString ReadSetting(const QString& name, const QString& filePath = FilePath());

}  // namespace ApiKey
