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
// failed, so that a message or a test can show it.
class TDbError : public TAppError {
public:
  explicit TDbError(const QString& message, const QString& sql = {}, int code = 0)
      : TAppError(message), Sql(sql), Code(code) {}
  QString Text() const override { return Sql.isEmpty() ? Message : Message + "\n" + Sql; }
  const char* what() const noexcept override {
    m_what = Text().toStdString();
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
