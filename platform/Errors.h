#pragma once
#include <QString>
#include <stdexcept>

// An error whose text is meant for the user (Russian).
class TAppError : public std::runtime_error {
public:
  explicit TAppError(const QString& message)
      : std::runtime_error(message.toStdString()), Message(message) {}
  virtual QString Text() const { return Message; }
  QString Message;
};

// A failed statement or data-set operation. Sql keeps the statement that
// failed, for the log and for tests; the user's message (Text) never shows it.
class TDbError : public TAppError {
public:
  explicit TDbError(const QString& message, const QString& sql = {}, int code = 0)
      : TAppError(message), Sql(sql), Code(code) {}
  const char* what() const noexcept override {
    m_what = (Sql.isEmpty() ? Message : Message + "\n" + Sql).toStdString();
    return m_what.c_str();
  }
  QString Sql;
  int Code;  // SQLite result code, 0 when the error is not SQLite's

private:
  mutable std::string m_what;
};

// A file that cannot be read or written.
class TFileError : public TAppError {
public:
  using TAppError::TAppError;
};

// A text that does not convert to the wanted type.
class TConvertError : public TAppError {
public:
  using TAppError::TAppError;
};
