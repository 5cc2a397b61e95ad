#pragma once
#include <QByteArray>
#include <QWidget>
#include <functional>
#include <memory>

#include "TDataSet.h"
#include "TReportEngine.h"

class TConnection;

// "Подготовка отчетов": the service window of document printing. It is never
// shown; it owns the five data sets a document template sees and opens the
// preview of a document and the designer of a template.
class TReportForm : public QWidget {
  Q_OBJECT
public:
  // programDir: the program's folder; the working file is ../Reports/template2.fr3 from it.
  explicit TReportForm(TConnection* db, const QString& programDir, QWidget* parent = nullptr);
  ~TReportForm() override;

  int Tag = 0;       // Docs.f_Id of the document to print
  int SaleId = 0;    // Sales.f_Id: the row of "ПродажаДопПараметры"
  qint64 ClientId = 0;  // Clients.f_InternalId: the row of "КлиентДопПараметры"

  // Previews the document Tag; returns when the preview is closed.
  void PrintDocument();
  // Opens the template DocFormIndex = index in the designer and stores the
  // working file back into its row when the designer is closed.
  void DesignDocTemplate(int index);

  void BuildSaleParamsQuery(int saleId);
  void BuildClientParamsQuery(qint64 clientId);

  // The data sets as the engine sees them, in the designer's order.
  void RegisterDatasets(TReportEngine& engine) const;
  QString WorkingFile() const;
  TReportEngine& Engine() { return m_engine; }

  // How the preview and the designer are shown; tests replace them. The
  // designer edits the working file and returns when it is closed.
  std::function<void(TReportEngine&)> ShowPreview;
  std::function<void(const QString& file, const QVector<TReportDataset>& sets)> ShowDesigner;

  TDataSet reportQuery, ProductsQuery, orgQuery, QuerySaleParam, QueryClientParam;
  QStringList SaleParamAliases, ClientParamAliases;

  static const QStringList& DocumentAliases();
  static const QStringList& ProductAliases();
  static const QStringList& OrganisationAliases();

private:
  bool writeWorkingFile(const QByteArray& bytes);
  void buildParamsQuery(TDataSet& query, QStringList& aliases, bool sale, qint64 id);
  TConnection* m_db;
  QString m_programDir;
  TReportEngine m_engine;
};

