#pragma once
#include <QDialog>

class QTabWidget;
class TConnection;
class TSession;
class TfmProductTreeForm;
class TfrmProviders;

// The warehouse window: the product catalogue on the tab "Товары/Услуги" and
// the providers on the tab "Поставщики". Esc closes it.
class TSklad : public QDialog {
  Q_OBJECT
public:
  TSklad(TConnection* db, TSession& session, QWidget* parent = nullptr);
  ~TSklad() override;

  QTabWidget* pageControl;
  QWidget* panelProducts;
  QWidget* panelProviders;
  TfmProductTreeForm* ProductTree;
  TfrmProviders* Providers;

protected:
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  TSession& m_session;
};

