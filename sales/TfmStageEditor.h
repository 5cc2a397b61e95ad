#pragma once
#include <QDialog>

class TSession;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TConnection;
class TDateEdit;

// "Этапы": one stage of a sale. The caller sets SaleId and StageId (0, or the
// id of a stage that is gone, for a new stage) and shows it modally;
// afterwards Saved tells whether the stage was stored.
class TfmStageEditor : public QDialog {
  Q_OBJECT
public:
  TfmStageEditor(TConnection* db, TSession& session, QWidget* parent = nullptr);
  ~TfmStageEditor() override;

  qint64 SaleId = 0;
  qint64 StageId = 0;
  bool Saved = false;

  QSpinBox* spNumber;
  TDateEdit* cbDate;
  QComboBox* cbStage;
  QPlainTextEdit* mmNote;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void FormShow();
  void InitPopup();
  int NextStageNumber();

public slots:
  void btnOkClick();
  void btnCancelClick();

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TConnection* m_db;
  TSession& m_session;
  bool m_rightsApplied = false;
};

