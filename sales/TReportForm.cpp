/*
 * Prints a sale's document and edits document templates. Both jobs follow one path: open the data
 * sets, write the template's bytes from DocForms to a single working file, register the data sets
 * with the engine, then hand over to the preview or the designer. Printing narrows the queries to
 * Tag, SaleId and ClientId, which the caller must set first; designing keeps the document queries
 * that are already open. The two share the engine, the five queries and the working file, so a run
 * replaces what the last one left. Only designing writes to the database, and only when the file's
 * bytes have changed.
 */
#include "TReportForm.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "Errors.h"
#include "TConnection.h"
#include "TDocDesigner.h"
#include "TDocTemplate.h"
#include "TPrompter.h"
#include "TReportPreview.h"
#include "TSmartQuery.h"
#include "TUtility.h"

namespace {
// The array carries no length: the loop stops at the closing nullptr, so a table passed here must
// end with one.
QStringList lines(const char* const* items) {
  QStringList out;
  for (; *items; ++items) out << QString::fromUtf8(*items);
  return out;
}
}  // namespace

// An entry is field=caption: the column of the query result, then the name offered to templates,
// so f_DocNumber reaches them as "Номер документа". A changed caption can leave stored templates
// pointing at a name that is gone, so even its odd spaces matter.
const QStringList& TReportForm::DocumentAliases() {
  static const char* const items[] = {
      "f_Id=f_Id", "f_Sale=f_Sale", "f_DocNumber=Номер документа", "f_DocDate=Дата", "f_DocType=f_DocType",
      "f_UserINN=Польз. ИНН", "f_UserKPP=Польз. КПП", "f_UserName=Польз. наименование",
      "f_UserFilial=Польз. филиал", "f_UserPhone=Польз. телефон", "f_UserFax=Польз. факс",
      "f_UserEmail=Польз. E-mail", "f_UserAddress=Польз. физ. адрес", "f_UserAddressYr=Польз. юр. адрес",
      "f_UserAddressKor=Польз. кор. адрес", "f_UserBankAccount=Польз. банк лиц.счет",
      "f_UserBankName=Польз. банк название", "f_UserBankCity=Польз. банк город",
      "f_UserBankKor=Польз. банк. кор.счет", "f_UserBankBIK=Польз. банк БИК",
      "f_UserRukPost=Польз. руковод. должность ", "f_UserRukFIO=Польз. руковод. ФИО",
      "f_UserRukFIOShort=Польз. руковод. ФИО коротк.", "f_UserRukFIORod=Польз. руковод. ФИО род.п.",
      "f_UserRukFIORodShort=Польз. руковод. ФИО коротк. род.п.", "f_UserBuhPost=Польз. бухгалт. должность",
      "f_UserBuhFIO=Польз. бухгалт. ФИО", "f_UserBuhFIOShort=Польз. бухгалт. ФИО коротк.",
      "f_UserBuhFIORod=Польз. бухгалт. ФИО род.п.", "f_UserBuhFIORodShort=Польз. бухгалт. ФИО коротк. род.п.",
      "f_UserPodpisPost=Польз. подп. лицо  должность ", "f_UserPodpisFIO=Польз. подп. лицо ФИО",
      "f_UserPodpisFIOShort=Польз. подп. лицо ФИО коротк.", "f_UserPodpisFIORod=Польз. подп. лицо ФИО род.п",
      "f_UserPodpisFIORodShort=Польз. подп. лицо ФИО коротк. род.п", "f_UserOsnovanie=Польз. основание",
      "f_ClientName=Клиент наименование", "f_ClientINN=Клиент ИНН", "f_ClientKPP=Клиент КПП",
      "f_ClientOGRN=Клиент ОГРН", "f_ClientPhone=Клиент телефон", "f_ClientFax=Клиент факс",
      "f_ClientMail=Клиент E-mail", "f_ClientIndex=Клиент индекс",
      "f_ClientOblast=Клиент область(республика, округ, край)", "f_ClientRayon=Клиент район",
      "f_ClientCity=Клиент город", "f_ClientStreet=Клиент улица", "f_ClientHouse=Клиент дом",
      "f_ClientOffice=Клиент офис", "f_ClientFullAddress=Клиент полный адрес",
      "f_ClientFulCorAdr=Клиент полный адрес для корреспонденции",
      "f_ClientFulFakAdr=Клиент полный фактический адрес", "f_ClientRukPost=Клиент руковод. должность",
      "f_ClientRukFIO=Клиент руковод. ФИО", "f_ClientFamily_inic=Клиент руковод. Фамилия и инициалы",
      "f_ClientRukPostRod=Клиент рук. должность род.п", "f_ClientRukFIORod=Клиент рук. ФИО род.п.",
      "f_clientOsnovanie=Клиент основание", "f_clientOsnovanieRod=Клиент основание род.п.",
      "f_ClientBankName=Клиент банк название", "f_ClientBankCity=Клиент банк город",
      "f_ClientBankBIK=Клиент банк БИК", "f_ClientBankKor=Клиент банк кор. счет",
      "f_ClientBankAccount=Клиент банк лиц.счет", "f_ClientBankRas=Клиент банк рас.счет",
      "f_ClientBranch=Клиент филиал", "f_ClientRegOrg=Клиент рег. орган.",
      "f_ClientSerialNumber=Клиент паспорт серия номер  ", "f_ClientIssueDate=Клиент дата выдачи паспорта",
      "f_ProductName=Название продукта", "f_Currency=Валюта", "f_SummText=Сумма прописью",
      "f_TotalSumm=Общая сумма", "f_TotalNDS=Общий НДС", "f_TypeName=Название типа документа",
      "f_ClientShortName=Клиент краткое наименование", "f_userShortName=Пользов. краткое наименование",
      "f_gDokNomer=Прикреп. документ - номер", "f_gDokData=Прикреп. документ - дата",
      "f_dopparam1=Дополнительный параметр №1", "f_dopparam2=Дополнительный параметр №2",
      "f_dopparam3=Дополнительный параметр №3", "f_dopparamprop1=Дополнительное число прописью №1",
      "f_dopparamprop2=Дополнительное число прописью №2", "f_dopparamData1=Дополнительная дата №1",
      "f_dopparamData2=Дополнительная дата №2", "f_SummExpenses=Сумма расходов",
      "f_SummExpensesText=Сумма расходов прописью", "f_SummRetabl=Сумма рентаб",
      "f_SummRetablText=Сумма рентаб прописью", "f_SummNoDiscount=Сумма без скидки",
      "f_SummNoDiscountText=Сумма без скидки прописью", "f_SummNDS=Сумма НДС",
      "f_SummNDSText=Сумма НДС прописью", nullptr};
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and the strings are converted once.
  static const QStringList list = lines(items);
  return list;
}

// Captions for the columns of DocProducts. f_TotalSumm also occurs in the document list under
// another caption; the two do not clash because each list is registered with its own data set.
const QStringList& TReportForm::ProductAliases() {
  static const char* const items[] = {
      "-f_Id=Идентификатор", "-f_Doc=Инентификатор документа", "f_Name=Название", "f_Price=Цена со скидкой",
      "f_PriceNoDiscount=Цена", "f_PriceFloat=Цена (дробное)", "f_Size=Количество",
      "f_SizeInt=Количество (целое)", "f_SummDiscount=Сумма скидки", "f_Discount=Процент скидки",
      "f_Units=Единицы измерения", "f_Summ=Сумма со скидкой", "f_NDS=Значение НДС", "f_NDSSumm=Сумма НДС",
      "f_TotalSumm=Общая сумма со скидкой", "f_TotalSummNoDiscount=Общая Сумма", "f_Excise=Акциз",
      "f_OKDP=ОКДП", "f_City=Город", "f_NTD=НТД", "f_TotalSummFloat=Общая сумма (дробное)",
      "f_NDSSummFloat=Сумма НДС (дробная)", "f_Index=Порядковый номер", "f_TypePrice=Тип цены", nullptr};
  static const QStringList list = lines(items);
  return list;
}

// Captions for the UserInfo row with f_current=1, all written without spaces.
const QStringList& TReportForm::OrganisationAliases() {
  static const char* const items[] = {
      "f_Name=Наименование", "f_shortName=КраткоеНаименование", "f_INN=ИНН", "f_KPP=КПП",
      "f_Phone=Телефон", "f_Fax=Факс", "f_RukFIO=ФИОРуководителя", "f_RukFIORod=ФИОРуководителяРодПадеж",
      "f_RukPost=ДолжностьРуководителя", "f_BuhFIO=ФИОБухгалтера", "f_BuhFIORod=ФИОБухгалтераРодПадеж",
      "f_BuhPost=ДолжностьБухгалтера", "f_OKPO=ОКПО", "f_PFR=ПФР", "f_OKOPF=ОКОПФ", "f_OGNR=ОГРН",
      "f_OKATO=ОКАТО", "f_FSS=ФСС", "f_OKSF=ОКСФ", "f_FOSM6=ФОСМ6", "f_OKVED=ОКВЭД", "f_RegOrg=РегОрган",
      "f_IssueDate=ДатаВыдачи", "f_SerialNumber=СерияНомер", "f_Address=ФактАдрес", "f_AddressYr=ЮрАдрес",
      "f_AddressKor=КорАдрес", "f_AddressIndex=ФактАдресИндекс", "f_AddressYrIndex=ЮрАдресИндекс",
      "f_AddressKorIndex=КорАдресИндекс", "f_email=EMail", "f_PodpisFIO=ФИОПодпись",
      "f_PodpisFIORod=ФИОПодписьРодПадеж", "f_PodpisPost=ДолжностьПодпись", "f_osnovanie=Основание", nullptr};
  static const QStringList list = lines(items);
  return list;
}

// The queries take the db parameter rather than m_db: they are declared before it, so m_db has no
// value yet when they are built. The connection is borrowed and must outlive the form.
TReportForm::TReportForm(TConnection* db, const QString& programDir, QWidget* parent)
    : QWidget(parent),
      reportQuery(db),
      ProductsQuery(db),
      orgQuery(db),
      QuerySaleParam(db),
      QueryClientParam(db),
      m_db(db),
      m_programDir(programDir) {
  setObjectName(QStringLiteral("ReportForm"));
  setWindowTitle(QStringLiteral("Подготовка отчетов"));
  // Nothing is opened here. These statements serve the designer when no document has been printed
  // yet; PrintDocument replaces the first two with ones filtered by document.
  reportQuery.SQL = QStringLiteral("SELECT * FROM Docs");
  ProductsQuery.SQL = QStringLiteral("SELECT * FROM DocProducts");
  orgQuery.SQL = QStringLiteral("SELECT * FROM UserInfo WHERE f_current=1");
  // The form becomes the dialog's parent only while its window is visible. exec returns when the
  // preview is closed, so the local dialog and the engine reference stay valid for as long as they
  // are used.
  ShowPreview = [this](TReportEngine& engine) {
    TReportPreview preview(&engine, this->window()->isVisible() ? this : nullptr);
    preview.exec();
  };
  ShowDesigner = [this](const QString& file, const QVector<TReportDataset>& sets) {
    TDocDesigner designer(file, sets, this->window()->isVisible() ? this : nullptr);
    designer.exec();
  };
}

TReportForm::~TReportForm() {
}

// cleanPath folds the ".." as text, without looking at the disk: D:/App/Bin gives
// D:/App/Reports/template2.fr3.
QString TReportForm::WorkingFile() const {
  return QDir::cleanPath(m_programDir + QStringLiteral("/../Reports/template2.fr3"));
}

bool TReportForm::writeWorkingFile(const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed or short
  // write leaves the previous working file whole. The Reports folder must exist already, as
  // nothing here creates it. Empty bytes are accepted and give an empty file.
  QSaveFile file(WorkingFile());
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(WorkingFile()));
    return false;
  }
  return true;
}

// One text column per parameter type, named "Value" + its id and seen in
// templates under the type's name; the owner's id last. Type names stay out of
// the statement: only ids from the database go into it.
void TReportForm::buildParamsQuery(TDataSet& query, QStringList& aliases, bool sale, qint64 id) {
  // The types are read anew on each call, so one added to OtherTypes becomes a column of the next
  // report. The statement and the aliases are built in the same loop and must stay in step.
  TDataSet types(m_db);
  types.SQL = QStringLiteral(
      "SELECT f_Id,f_TypeName,f_Collection,f_isCollection,f_TypeTip,f_ValueType FROM OtherTypes WHERE f_TypeTip = @0");
  types.Params = {sale ? QStringLiteral("2") : QStringLiteral("1")};
  types.Open();
  aliases.clear();
  QString sql = QStringLiteral("SELECT ");
  const QString owner = sale ? QStringLiteral("Sales.f_id") : QStringLiteral("Clients.f_InternalId");
  for (int r = 0; r < types.RecordCount(); ++r) {
    const qint64 typeId = types.ValueAt(r, 0).toLongLong();
    sql += QStringLiteral(" (SELECT (SELECT f_Value FROM CollectionValue WHERE f_Id = OtherList.f_Value) FROM OtherList WHERE ");
    // Type 7 of a sale gives "f_Type =7 AND f_Client = Sales.f_id) AS Value7, ": the first arg
    // fills both %1 marks, the second fills %2.
    sql += QStringLiteral(" f_Type =%1 AND f_Client = %2) AS Value%1, ").arg(typeId).arg(owner);
    // The name is appended after arg has run, so a percent sign in it is left as it is. Type 7
    // named "Срок" becomes "Value7=Срок".
    aliases << QStringLiteral("Value%1=").arg(typeId) + types.ValueAt(r, 1).toString();
  }
  // The id column closes the list after the last parameter's comma; with no types at all the
  // statement is still complete.
  sql += sale ? QStringLiteral(" f_id FROM Sales ") : QStringLiteral(" f_id FROM Clients ");
  // The query object is reused, so an old value must go before an unfiltered run. Id 0 means no
  // WHERE at all: the rows of all sales or clients are read, which is how the designer calls it.
  query.Params.clear();
  if (id != 0) {
    sql += sale ? QStringLiteral(" WHERE Sales.f_id=@0") : QStringLiteral(" WHERE Clients.f_InternalId=@0");
    query.Params = {id};
  }
  query.SQL = sql;
  query.Open();
}

void TReportForm::BuildSaleParamsQuery(int saleId) { buildParamsQuery(QuerySaleParam, SaleParamAliases, true, saleId); }

void TReportForm::BuildClientParamsQuery(qint64 clientId) {
  buildParamsQuery(QueryClientParam, ClientParamAliases, false, clientId);
}

void TReportForm::RegisterDatasets(TReportEngine& engine) const {
  // The engine lives as long as the form, so without clearing, a second run would add the five
  // sets again. Both callers open the queries before registering them.
  engine.ClearDatasets();
  engine.AddDataset(TReportDataset::FromDataSet(QStringLiteral("Продукты"), ProductsQuery, ProductAliases()));
  engine.AddDataset(TReportDataset::FromDataSet(QStringLiteral("Документ"), reportQuery, DocumentAliases(), true));
  engine.AddDataset(
      TReportDataset::FromDataSet(QStringLiteral("Организация по умолчанию"), orgQuery, OrganisationAliases(), true));
  engine.AddDataset(
      TReportDataset::FromDataSet(QStringLiteral("ПродажаДопПараметры"), QuerySaleParam, SaleParamAliases, true));
  engine.AddDataset(
      TReportDataset::FromDataSet(QStringLiteral("КлиентДопПараметры"), QueryClientParam, ClientParamAliases, true));
}

// All five queries are moved to the new document before its existence is checked. An unknown Tag
// therefore ends quietly, with no message and no preview, but the earlier document's data is gone.
void TReportForm::PrintDocument() {
  reportQuery.SQL = QStringLiteral("SELECT * FROM Docs WHERE f_id = @0");
  reportQuery.Params = {Tag};
  reportQuery.Open();
  ProductsQuery.SQL = QStringLiteral("SELECT * FROM DocProducts WHERE f_Doc = @0");
  ProductsQuery.Params = {Tag};
  ProductsQuery.Open();
  orgQuery.SQL = QStringLiteral("SELECT * FROM UserInfo WHERE f_current=1");
  orgQuery.Params.clear();
  orgQuery.Open();
  BuildSaleParamsQuery(SaleId);
  BuildClientParamsQuery(ClientId);
  if (reportQuery.IsEmpty()) return;

  TSmartQuery form(m_db);
  form.OpenWithParams(QStringLiteral("Select * from DocForms where DocFormIndex = @0"),
                      {reportQuery.Value(QStringLiteral("f_DocType")).toString()});
  // A type without a form yields empty bytes, which are still written, so the working file cannot
  // keep the template of the document printed before.
  const QByteArray bytes = form.HasRecords() ? form.Query->Value(QStringLiteral("DocFormFile")).toByteArray()
                                             : QByteArray();
  if (!writeWorkingFile(bytes)) return;
  QFile file(WorkingFile());
  TDocTemplate tmpl;
  const bool readable = file.open(QIODevice::ReadOnly) && TDocTemplate::Parse(file.readAll(), tmpl);
  RegisterDatasets(m_engine);
  // A missing or unreadable template does not end the job: after the message the preview opens on
  // an empty report.
  if (!readable) {
    TUtility::Info(QStringLiteral("Шаблон документа не найден"));
    m_engine.PrepareEmpty();
  } else {
    m_engine.Prepare(tmpl);
  }
  if (ShowPreview) ShowPreview(m_engine);
}

void TReportForm::DesignDocTemplate(int index) {
  TSmartQuery form(m_db);
  form.OpenWithParams(QStringLiteral("Select * from DocForms where DocFormIndex = @0"), {index});
  BuildSaleParamsQuery(0);
  BuildClientParamsQuery(0);
  // Open queries are left alone, so after a print the designer works with that document's data;
  // otherwise the constructor's unfiltered statements are opened.
  for (TDataSet* q : {&reportQuery, &ProductsQuery, &orgQuery})
    if (!q->Active()) q->Open();
  const bool found = form.HasRecords();
  const QByteArray stored = found ? form.Query->Value(QStringLiteral("DocFormFile")).toByteArray() : QByteArray();
  if (!writeWorkingFile(stored)) return;
  TDocTemplate tmpl;
  // Only a message: the designer opens all the same, on whatever bytes were stored or on an empty
  // file.
  if (!found || !TDocTemplate::Parse(stored, tmpl)) TUtility::Info(QStringLiteral("Шаблон документа не найден"));
  RegisterDatasets(m_engine);
  if (ShowDesigner) ShowDesigner(WorkingFile(), m_engine.Datasets());
  if (!found) return;  // no row to store into
  // Changes come back through the working file alone, which is why ShowDesigner must not return
  // before the designer is closed. The bytes are then compared with those read at the start.
  QFile file(WorkingFile());
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray edited = file.readAll();
  if (edited == stored) return;  // closed without saving: the row stays as it was
  form.Query->Edit();
  form.Query->SetFieldValue(QStringLiteral("DocFormFile"), edited);
  form.Query->Post();
}
