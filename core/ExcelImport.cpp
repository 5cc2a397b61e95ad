#include "ExcelImport.h"

#include <QDate>
#include <QDateTime>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <algorithm>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <memory>
#include <sqlite3.h>

#include "ClientAccess.h"
#include "ClientUserChecks.h"
#include "ClientNumbers.h"
#include "ClientRegistry.h"
#include "Collections.h"
#include "Errors.h"
#include "Log.h"
#include "Money.h"
#include "Products.h"
#include "SaleStore.h"
#include "Seams.h"
#include "SaleRights.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TXlsxReader.h"

namespace ExcelImport {

namespace {

const QString kShortName = QStringLiteral("Краткое наименование");
const QString kFullName = QStringLiteral("Полное наименование");
const QString kCreateDate = QStringLiteral("Дата создания");
const QString kContact = QStringLiteral("Контактное лицо");
const QString kRelation = QStringLiteral("Отношения");
const QString kOwner = QStringLiteral("Пользователь");
constexpr int kUnitsList = 18;

// Statements of an import, each prepared once and run for every row (values
// bound as parameters).
class Statements {
public:
  explicit Statements(TConnection& db) : m_db(db) {}
  ~Statements() {
    for (sqlite3_stmt* stmt : std::as_const(m_cache)) sqlite3_finalize(stmt);
  }
  Statements(const Statements&) = delete;
  Statements& operator=(const Statements&) = delete;

  // Runs the statement: the first column of its first row, or an invalid value.
  QVariant Run(const QString& sql, const QVariantList& values) {
    sqlite3_stmt*& stmt = m_cache[sql];
    if (!stmt) stmt = m_db.Prepare(sql);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    TConnection::Bind(stmt, values, sql);
    const int rc = sqlite3_step(stmt);
    QVariant out;
    if (rc == SQLITE_ROW) out = ColumnVariant(stmt, 0);
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) m_db.Fail(sql, rc);
    return out;
  }

  // The id of a list value: Collections::GetValueId, asked once per text (a
  // run ends at a row that fails, so no value found is rolled back meanwhile).
  QString ValueId(int list, const QString& text, bool mayAdd) {
    const auto key = qMakePair(list, text);
    auto it = m_values.constFind(key);
    if (it != m_values.cend()) return *it;
    const QString id = Collections::GetValueId(m_db, QString::number(list), text, mayAdd);
    m_values.insert(key, id);
    return id;
  }

private:
  TConnection& m_db;
  QHash<QString, sqlite3_stmt*> m_cache;
  QHash<QPair<int, QString>, QString> m_values;
};

// A date cell's text as the import stores it ("yyyy-MM-dd HH:mm:ss", the
// column's form), or an invalid value when the text is no date. Read by hand:
// local date-times ask the time zone at every step, ten thousand rows over.
QVariant dateOf(const QString& text) {
  static const QRegularExpression ru(QStringLiteral(
      "^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
  static const QRegularExpression iso(QStringLiteral(
      "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
  const QString t = text.trimmed();
  int y = 0, m = 0, d = 0;
  QRegularExpressionMatch match = ru.match(t);
  if (match.hasMatch()) {
    d = match.captured(1).toInt();
    m = match.captured(2).toInt();
    y = match.captured(3).toInt();
    if (match.captured(3).size() == 2) y += y < 50 ? 2000 : 1900;
  } else {
    match = iso.match(t);
    if (!match.hasMatch()) return {};
    y = match.captured(1).toInt();
    m = match.captured(2).toInt();
    d = match.captured(3).toInt();
  }
  const QDate date(y, m, d);
  const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
  if (!date.isValid() || !time.isValid()) return {};
  return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

// Savepoints of the rows keep their journals in memory while an import runs
// (one temporary file per row otherwise); the connection's setting comes back after.
class MemoryTempStore {
public:
  explicit MemoryTempStore(TConnection& db) : m_db(db), m_old(db.Scalar(QStringLiteral("PRAGMA temp_store")).toInt()) {
    m_db.Exec(QStringLiteral("PRAGMA temp_store = 2"));
  }
  ~MemoryTempStore() {
    try {
      m_db.Exec(QStringLiteral("PRAGMA temp_store = %1").arg(m_old));
    } catch (const std::exception& e) {
      // A destructor throws nothing; the connection keeps temporary tables in memory until it closes.
      Log::Write(QStringLiteral("Не удалось вернуть temp_store"), e.what());
    }
  }

private:
  TConnection& m_db;
  int m_old;
};

// What an import cut short (a crash, a killed workstation) has written: the
// rows of a run are known by a digest of the run's kind, target and cells,
// so that running the same import again goes on after the rows already
// committed instead of writing them twice.
QString runKey(const QString& kind, const QVariant& target, const QVector<QStringList>& rows) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(kind.toUtf8());
  h.addData(QByteArrayView("\x1f"));
  h.addData(target.toString().toUtf8());
  for (const QStringList& r : rows) {
    h.addData(QByteArrayView("\x1e"));
    for (const QString& cell : r) {
      h.addData(cell.toUtf8());
      h.addData(QByteArrayView("\x1f"));
    }
  }
  return QString::fromLatin1(h.result().toHex());
}

void ensureRunTable(TConnection& db) {
  db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ImportRuns (f_id INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "f_Key TEXT UNIQUE, f_Done INTEGER NOT NULL DEFAULT 0)"));
}

// Runs row(i) for i from 0 while it returns true, each row in a savepoint of
// its own, in batches of at most kChunk rows or about 300 ms, leaving the
// file free between batches for other workstations. Each batch records how
// far the run got (key); a run that ends, by its last row or a failed row,
// forgets it. A row that throws is undone alone; the rows before it are
// committed and the run ends there. sheetRow(i) gives the sheet row of row i
// for the message.
TResult runRows(TConnection& db, const QString& key, int total, const std::function<bool(int)>& row,
                const std::function<int(int)>& sheetRow, const TProgress& progress) {
  TResult result;
  MemoryTempStore memory(db);
  int i = 0;
  {
    TTransaction start(db);
    ensureRunTable(db);
    i = std::clamp(db.Scalar(QStringLiteral("SELECT f_Done FROM ImportRuns WHERE f_Key = @0"), {key}).toInt(), 0, total);
    start.Commit();
  }
  result.Done = i;
  result.Resumed = i;
  if (i > 0 && progress) progress(result.Done, total);
  bool stopped = false;
  while (i < total && !stopped) {
    TTransaction chunk(db);
    QElapsedTimer batch;
    batch.start();
    const int end = std::min(total, i + kChunk);
    QString error;
    for (; i < end && batch.elapsed() < 300; ++i) {
      try {
        TTransaction one(db);
        if (!row(i)) {
          stopped = true;
          break;
        }
        one.Commit();
      } catch (const TAppError& e) {
        error = e.Text();
      } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
      }
      if (!error.isEmpty()) break;
      ++result.Done;
      if (progress) progress(result.Done, total);
    }
    const bool last = stopped || !error.isEmpty() || i >= total;
    if (last)
      db.Exec(QStringLiteral("DELETE FROM ImportRuns WHERE f_Key = @0"), {key});
    else
      db.Exec(QStringLiteral("INSERT INTO ImportRuns (f_Key, f_Done) VALUES (@0, @1) "
                             "ON CONFLICT (f_Key) DO UPDATE SET f_Done = excluded.f_Done"),
              {key, i});
    chunk.Commit();
    if (!error.isEmpty()) {
      result.FailedRow = sheetRow(i);
      result.Error = QStringLiteral("Строка %1: %2").arg(result.FailedRow).arg(error);
      return result;
    }
    if (!last) GiveWay(db);
  }
  return result;
}

// A cell of a goods list as a number: a number as it is, a text with "."
// or "," as the decimal separator. Throws TConvertError otherwise.
double numberOf(const QVariant& value) {
  if (value.typeId() == QMetaType::Double) return value.toDouble();
  const QString text = TXlsxReader::ImportText(value);
  double d = 0;
  if (!ReadDecimal(text, d))
    throw TConvertError(QStringLiteral("значение \"%1\" не является числом.").arg(text));
  return d;
}

QString captionKey(const QString& text) { return text.simplified().toCaseFolded(); }

// The rows of the used range down to the last one holding a value: the rows
// below it are empty (a stated dimension may reach far past the data).
int usedRows(const TXlsxSheet& sheet) { return std::min(sheet.LastRowCount(), sheet.RowCount()); }

// Counts a cell read that the file did not give whole.
template <typename T>
void countRead(const TXlsxSheet& sheet, int row, int column, T& into) {
  const TXlsxCell* cell = sheet.Cell(row, column);
  if (!cell) return;
  if (cell->Unread) ++into.UnreadCells;
  if (cell->Cut) ++into.CutCells;
}

// A grid is held cell by cell, empty ones too: a sheet whose few cells lie
// far apart (A1 and XFD1048576) would need more than any machine has, and is
// refused before anything is held.
constexpr qint64 kMaxGridCells = 10000000;
void checkGridSize(qint64 rows, qint64 columns) {
  if (rows * columns > kMaxGridCells)
    throw TAppError(QStringLiteral("Лист Excel слишком велик для загрузки: %1 строк и %2 столбцов "
                                   "(не более %3 ячеек). Удалите из листа лишние строки и столбцы.")
                        .arg(rows)
                        .arg(columns)
                        .arg(kMaxGridCells));
}

}  // namespace

bool ReadDecimal(const QString& given, double& value) {
  static const QRegularExpression grouped(
      QStringLiteral("^[+-]?\\d{1,3}(?:[ \\x{00A0}\\x{202F}\\x{2009}]\\d{3})+(?:[.,]\\d*)?$"));
  static const QRegularExpression blanks(QStringLiteral("[ \\x{00A0}\\x{202F}\\x{2009}]"));
  QString text = given.trimmed();
  if (text.isEmpty()) return false;
  if (grouped.match(text).hasMatch()) text.remove(blanks);
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double d = text.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return false;
  value = d;
  return true;
}

int HeaderRows(const TGrid& grid) {
  const int rows = std::min<int>(kTitleRows, int(grid.Rows.size()));
  for (int r = 0; r < rows; ++r) {
    int filled = 0, matching = 0;
    for (int c = 0; c < grid.Captions.size(); ++c) {
      const QString text = grid.Cell(r, c).trimmed();
      if (text.isEmpty() || grid.Captions[c].isEmpty()) continue;
      ++filled;
      if (captionKey(text) == captionKey(grid.Captions[c])) ++matching;
    }
    // The captions row: most of its texts are the captions of their columns.
    if (matching > 0 && matching * 2 > filled) return r + 1;
    // A title holds one text at most; a row of more is data, and captions
    // come before the data.
    if (filled > 1) return 0;
  }
  return 0;
}

QString ReadNotes(const TResult& result) {
  QString text;
  if (result.Unread > 0)
    text += QStringLiteral(" Не удалось прочитать числа в ячейках: %1, эти значения не изменены.").arg(result.Unread);
  if (result.UnreadCells > 0)
    text += QStringLiteral(" Не удалось прочитать ячейки: %1, они загружены пустыми.").arg(result.UnreadCells);
  if (result.CutCells > 0)
    text += QStringLiteral(" Текст длиннее %1 символов обрезан в ячейках: %2.")
                .arg(kMaxXlsxCellText)
                .arg(result.CutCells);
  return text;
}

QString LoadedMessage(const TResult& result) {
  const QString notes = ReadNotes(result);
  if (result.Skipped <= 0 && notes.isEmpty()) return kLoaded;
  QString text = !notes.isEmpty() ? QStringLiteral("Данные загружены.") : QStringLiteral("Данные успешно загружены.");
  if (result.Skipped > 0) text += QStringLiteral(" Пропущено строк заголовка: %1.").arg(result.Skipped);
  return text + notes + QStringLiteral(" Закрыть окно загрузки?");
}

// ---- Clients ---------------------------------------------------------------

const QVector<TClientField>& ClientFields() {
  static const QVector<TClientField> fields{
      {kFullName, QStringLiteral("f_Name"), 0},
      {kShortName, QStringLiteral("f_ShortName"), 0},
      {QStringLiteral("ИНН"), QStringLiteral("f_INN"), 0},
      {QStringLiteral("КПП"), QStringLiteral("f_KPP"), 0},
      {QStringLiteral("Телефон"), QStringLiteral("f_Phone"), 0},
      {QStringLiteral("Факс"), QStringLiteral("f_Fax"), 0},
      {QStringLiteral("Web адрес"), QStringLiteral("f_Web"), 0},
      {QStringLiteral("E-Mail"), QStringLiteral("f_EMail"), 0},
      {kContact, QString(), 0},
      {kCreateDate, QStringLiteral("f_createDate"), 0},
      {QStringLiteral("Тип"), QStringLiteral("f_Type"), 10},
      {QStringLiteral("Вид деятельности"), QStringLiteral("f_Activity"), 1},
      {QStringLiteral("Количество сотрудников"), QStringLiteral("f_NumEmployee"), 14},
      {QStringLiteral("Откуда узнали"), QStringLiteral("f_HowKnow"), 15},
      {QStringLiteral("Страна (юридический адрес)"), QStringLiteral("f_UrCountry"), 4},
      {QStringLiteral("Индекс (юридический адрес)"), QStringLiteral("f_UrIndex"), 0},
      {QStringLiteral("Область (юридический адрес)"), QStringLiteral("f_UrRegion"), 7},
      {QStringLiteral("Район (юридический адрес)"), QStringLiteral("f_UrArea"), 8},
      {QStringLiteral("Населенный пункт (юридический адрес)"), QStringLiteral("f_UrCity"), 6},
      {QStringLiteral("Улица (юридический адрес)"), QStringLiteral("f_UrStreet"), 5},
      {QStringLiteral("Дом (юридический адрес)"), QStringLiteral("f_UrHouse"), 0},
      {QStringLiteral("Корпус (юридический адрес)"), QStringLiteral("f_UrHousing"), 0},
      {QStringLiteral("Квартира / офис (юридический адрес)"), QStringLiteral("f_UrOffice"), 0},
      {QStringLiteral("Юридический адрес"), QStringLiteral("f_UrFullAddress"), 0},
      {QStringLiteral("Фактический адрес"), QStringLiteral("f_factFullAddress"), 0},
      {QStringLiteral("Адрес корреспонденции"), QStringLiteral("f_corrFullAddress"), 0},
      {kRelation, QString(), 0},
      {kOwner, QString(), 0},
  };
  return fields;
}

QString LinkText(const QString& caption, const QString& column) { return caption + QLatin1Char(':') + column; }

QString LinkCaption(const QString& link) { return link.section(QLatin1Char(':'), 0, 0); }

bool LinkColumn(const QString& link, int& column) {
  const qsizetype colon = link.indexOf(QLatin1Char(':'));
  if (colon < 0) return false;
  QString text;
  bool quoted = false;
  for (qsizetype i = colon + 1; i < link.size(); ++i) {
    const QChar c = link[i];
    if (c == QLatin1Char('"')) quoted = !quoted;
    if (c == QLatin1Char(':') && !quoted) break;
    text += c;
  }
  bool ok = false;
  column = text.trimmed().toInt(&ok);
  return ok && column >= 1;
}

TGrid ReadLinked(const TXlsxSheet& sheet, const QStringList& links) {
  TGrid grid;
  for (const QString& link : links) grid.Captions << LinkCaption(link);
  QVector<int> columns(links.size(), 0);
  for (int i = 0; i < links.size(); ++i) {
    if (!LinkColumn(links[i], columns[i]) && sheet.LastRowCount() > 0)
      throw TAppError(QStringLiteral("Не удалось прочитать строку 1 файла Excel: в связи \"%1\" нет номера столбца")
                          .arg(links[i]));
  }
  const int rows = usedRows(sheet);
  checkGridSize(rows, links.size());
  grid.Rows.reserve(rows);
  for (int r = 0; r < rows; ++r) {
    QStringList cells;
    cells.reserve(links.size());
    for (int i = 0; i < links.size(); ++i) {
      cells << sheet.ImportText(r, columns[i] - 1);
      countRead(sheet, r, columns[i] - 1, grid);
    }
    grid.Rows << cells;
  }
  return grid;
}

bool MayImportClients(const TSession& s) { return s.IsAdmin(); }

TResult ImportClients(TConnection& db, const TSession& s, int folder, const TGrid& grid, const TProgress& progress) {
  if (!MayImportClients(s)) throw TAppError(QStringLiteral("Загружать клиентов может только администратор."));
  // A field linked twice: the later link wins.
  QHash<QString, int> column;
  for (int i = 0; i < grid.Captions.size(); ++i) column.insert(grid.Captions[i], i);
  const bool mayAdd = Collections::MayChangeCollections(s);
  const QVariant today = Seams::Today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
  Statements st(db);
  QHash<QString, QVariant> logins;

  const int skipped = HeaderRows(grid);
  auto row = [&](int i) -> bool {
    const int r = i + skipped;
    auto cell = [&](const QString& caption) { return grid.Cell(r, column.value(caption, -1)); };
    if (grid.Cell(r, 0).isEmpty()) return false;
    QVector<QPair<QString, QVariant>> values{{QStringLiteral("f_folder"), folder}};
    for (const TClientField& f : ClientFields()) {
      if (f.Column.isEmpty() || !column.contains(f.Caption)) continue;
      QString text = cell(f.Caption);
      if (f.Caption == kShortName && text.isEmpty()) text = cell(kFullName);
      if (f.Caption == kCreateDate) {
        // An empty cell gives today; a text that is no date leaves the date unset.
        values << qMakePair(f.Column, text.isEmpty() ? today : dateOf(text));
      } else if (f.List) {
        values << qMakePair(f.Column, QVariant(st.ValueId(f.List, text, mayAdd)));
      } else {
        values << qMakePair(f.Column, QVariant(text));
      }
    }
    if (!column.contains(kCreateDate)) values << qMakePair(QStringLiteral("f_createDate"), today);
    QVariant owner;
    if (column.contains(kOwner)) {
      const QString login = cell(kOwner);
      if (!login.isEmpty() && !logins.contains(login))
        logins.insert(login, st.Run(QStringLiteral("SELECT f_Id FROM Users WHERE f_Login = @0 ORDER BY f_Id LIMIT 1"),
                                    {login}));
      owner = logins.value(login);
      if (owner.isValid()) values << qMakePair(QStringLiteral("f_vladelec"), QVariant(login));
    }
    // Without a known owner the importer owns the client, as he would one he created.
    if (!owner.isValid()) values << qMakePair(QStringLiteral("f_vladelec"), QVariant(s.UserLogin));
    const qint64 number = ClientNumbers::CreateClient(db, values);
    // The openings of a client created by hand: every user sees it, the
    // importer edits it, the others as his setting says; the owner named in
    // the file edits it too; a folder's rights come last.
    ClientUserChecks::OpenNewClient(db, number, s.UserId);
    if (owner.isValid())
      st.Run(QStringLiteral("UPDATE ClientUsers SET f_allowEdit = 1 WHERE f_client = @0 AND f_user = @1"),
             {number, owner});
    if (folder != 0) ClientAccess::ApplyToClient(db, folder, number);
    if (column.contains(kContact) && !cell(kContact).isEmpty())
      st.Run(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_SecondName) VALUES (@0, @1, @1)"),
             {number, cell(kContact)});
    if (column.contains(kRelation) && !cell(kRelation).isEmpty())
      st.Run(QStringLiteral("INSERT INTO Relations (f_Client, f_Note) VALUES (@0, @1)"), {number, cell(kRelation)});
    return true;
  };
  TResult result = runRows(db, runKey(QStringLiteral("clients"), folder, grid.Rows), int(grid.Rows.size()) - skipped,
                           row, [skipped](int i) { return i + skipped + 1; }, progress);
  result.Skipped = skipped;
  result.UnreadCells = grid.UnreadCells;
  result.CutCells = grid.CutCells;
  return result;
}

// ---- Products --------------------------------------------------------------

const QString kProductQuestion = QStringLiteral(
    "Если в существующем справочнике товаров (услуг) совпадет идентификатор товара (услуги), то информация по "
    "данному товару (услуге) обновится! Продолжить загрузку?");

const QStringList& ProductCaptions() {
  static const QStringList captions{
      QStringLiteral("Наименование"), QStringLiteral("Идентификатор"), QStringLiteral("Единицы измерения"),
      QStringLiteral("Цена"),         QStringLiteral("Себестоимость"), QStringLiteral("Цена ОПТ"),
      QStringLiteral("Цена ОПТ1"),    QStringLiteral("Цена ОПТ2"),     QStringLiteral("Цена ОПТ3"),
      QStringLiteral("Цена РОЗНИЦА"), QStringLiteral("Цена Razodure"), QStringLiteral("Описание"),
      QStringLiteral("Квант"),        QStringLiteral("Остаток")};
  return captions;
}

TGrid ReadProducts(const TXlsxSheet& sheet) {
  TGrid grid;
  grid.Captions = ProductCaptions();
  // Columns past the fourteenth are shown, up to the last one holding a value.
  const int columns = std::min(sheet.LastColumnCount(), sheet.ColumnCount());
  const int rows = usedRows(sheet);
  checkGridSize(rows, std::max<qint64>(columns, grid.Captions.size()));
  for (int c = int(grid.Captions.size()); c < columns; ++c) grid.Captions << QString();
  grid.Rows.reserve(rows);
  for (int r = 0; r < rows; ++r) {
    QStringList cells;
    cells.reserve(grid.Captions.size());
    for (int c = 0; c < grid.Captions.size(); ++c) {
      cells << sheet.ImportText(r, c);
      countRead(sheet, r, c, grid);
    }
    grid.Rows << cells;
  }
  return grid;
}

// The catalogue is changed as by hand: the same right as the product card.
bool MayImportProducts(const TSession& s) { return ProductStore::MayChange(s); }

TResult ImportProducts(TConnection& db, const TSession& s, int group, const TGrid& grid, const TProgress& progress) {
  if (!MayImportProducts(s)) throw TAppError(QStringLiteral("Нет права на загрузку товаров (услуг)."));
  // Number columns by their grid column.
  static const QVector<QPair<int, QString>> numbers{
      {3, QStringLiteral("f_Price")},      {4, QStringLiteral("f_PriceStart")}, {5, QStringLiteral("f_PriceOpt")},
      {6, QStringLiteral("f_PriceOpt1")},  {7, QStringLiteral("f_PriceOpt2")},  {8, QStringLiteral("f_PriceOpt3")},
      {9, QStringLiteral("f_PriceSale")},  {10, QStringLiteral("f_PriceMerc")}, {12, QStringLiteral("f_Kvant")},
      {13, QStringLiteral("f_factq")}};
  const bool mayAdd = Collections::MayChangeCollections(s);
  Statements st(db);

  const int skipped = HeaderRows(grid);
  int unread = 0;
  auto row = [&](int i) -> bool {
    const int r = i + skipped;
    const QString name = grid.Cell(r, 0);
    if (name.isEmpty()) return false;
    const QString ident = grid.Cell(r, 1);
    QVariant id;
    if (!ident.isEmpty())
      id = st.Run(QStringLiteral("SELECT f_Id FROM Products WHERE f_IdentNum = @0 ORDER BY f_Id LIMIT 1"), {ident});
    QStringList names{QStringLiteral("f_Group"), QStringLiteral("f_Name"), QStringLiteral("f_IdentNum"),
                      QStringLiteral("f_Note"), QStringLiteral("f_Units")};
    QVariantList values{group, name, ident, grid.Cell(r, 11),
                        st.ValueId(kUnitsList, grid.Cell(r, 2), mayAdd).toLongLong()};
    for (const auto& [c, field] : numbers) {
      double v = 0;
      if (!ReadDecimal(grid.Cell(r, c), v)) {
        // The column stays as it was; a cell that held something is counted.
        if (!grid.Cell(r, c).trimmed().isEmpty()) ++unread;
        continue;
      }
      names << field;
      values << SaleStore::RoundMoney(v);
    }
    QStringList parts;
    for (int i = 0; i < names.size(); ++i) parts << names[i] + QStringLiteral(" = @") + QString::number(i);
    if (id.isValid()) {
      values << id;
      st.Run(QStringLiteral("UPDATE Products SET ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" WHERE f_Id = @") +
                 QString::number(values.size() - 1),
             values);
    } else {
      QStringList markers;
      for (int i = 0; i < names.size(); ++i) markers << QStringLiteral("@") + QString::number(i);
      st.Run(QStringLiteral("INSERT INTO Products (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                 markers.join(QStringLiteral(", ")) + QLatin1Char(')'),
             values);
    }
    return true;
  };
  TResult result = runRows(db, runKey(QStringLiteral("products"), group, grid.Rows), int(grid.Rows.size()) - skipped,
                           row, [skipped](int i) { return i + skipped + 1; }, progress);
  result.Skipped = skipped;
  result.Unread = unread;
  result.UnreadCells = grid.UnreadCells;
  result.CutCells = grid.CutCells;
  return result;
}

// ---- Goods list of a sale -----------------------------------------------

TTable ReadTable(const TXlsxSheet& sheet) {
  TTable table;
  const int columns = std::min(sheet.LastColumnCount(), sheet.ColumnCount());
  checkGridSize(usedRows(sheet), columns);
  for (int c = 0; c < columns; ++c) {
    const QString name = sheet.ImportText(0, c);
    countRead(sheet, 0, c, table);
    table.Columns << (name.isEmpty() ? QStringLiteral("F") + QString::number(c + 1) : name);
  }
  for (int r = 1; r < usedRows(sheet); ++r) {
    QVector<QVariant> cells(columns);
    for (int c = 0; c < columns; ++c) {
      cells[c] = sheet.Value(r, c);
      countRead(sheet, r, c, table);
    }
    table.Rows << cells;
  }
  return table;
}

bool MayImportGoodsList(const TSession& s) { return !s.IsGuest(); }

QString CheckGoodsList(const TTable& table, const TSpecMap& map) {
  if (table.Rows.isEmpty() || table.Columns.isEmpty())
    return QStringLiteral("Не выбран файл для загрузки или же файл не содержит данных!");
  if (map.Code.isEmpty())
    return QStringLiteral("Не выбрано поле для загрузки кода товара! Поле код является обязательным!");
  if (map.Name.isEmpty())
    return QStringLiteral(
        "Не выбрано поле для загрузки наименования товара! Поле наименование является обязательным!");
  for (const QString& c : {map.Code, map.Name, map.Price, map.Amount, map.Summ, map.Unit})
    if (!c.isEmpty() && !table.Columns.contains(c))
      return QStringLiteral("В открытом файле нет столбца \"%1\"!").arg(c);
  return {};
}

TResult ImportGoodsList(TConnection& db, const TSession& s, qint64 sale, const TTable& table, const TSpecMap& map,
                            const TProgress& progress) {
  if (!MayImportGoodsList(s)) throw TAppError(QStringLiteral("Нет права на изменение продажи."));
  SaleRights::RequireSale(db, s, sale);
  const QString problem = CheckGoodsList(table, map);
  if (!problem.isEmpty()) throw TAppError(problem);
  const bool mayAdd = Collections::MayChangeCollections(s);
  // A code the catalogue lacks becomes a product: that needs the catalogue's right.
  const bool mayCreate = ProductStore::MayChange(s);
  auto index = [&](const QString& name) { return name.isEmpty() ? -1 : int(table.Columns.indexOf(name)); };
  const int code = index(map.Code), name = index(map.Name), price = index(map.Price), amount = index(map.Amount),
            summ = index(map.Summ), unit = index(map.Unit);
  Statements st(db);
  QHash<QString, QString> unitNames;  // unit id -> its text

  auto row = [&](int r) -> bool {
    const QVector<QVariant>& cells = table.Rows[r];
    // An empty row between the lines adds nothing; the rows after it go on.
    if (std::all_of(cells.cbegin(), cells.cend(),
                    [](const QVariant& v) { return TXlsxReader::ImportText(v).trimmed().isEmpty(); }))
      return true;
    auto text = [&](int c) { return c < 0 ? QString() : TXlsxReader::ImportText(cells[c]); };
    auto given = [&](int c) { return c >= 0 && !text(c).isEmpty(); };
    const QString codeText = text(code);
    const QString nameText = text(name);
    QVariant product, productPrice, productUnits;
    product = st.Run(QStringLiteral("SELECT f_Id FROM Products WHERE f_IdentNum = @0 ORDER BY f_Id LIMIT 1"),
                     {codeText});
    if (product.isValid()) {
      productPrice = st.Run(QStringLiteral("SELECT f_Price FROM Products WHERE f_Id = @0"), {product});
      productUnits = st.Run(QStringLiteral("SELECT f_Units FROM Products WHERE f_Id = @0"), {product});
    }
    if (!product.isValid()) {
      if (!mayCreate) throw TAppError(kNoRightsText);
      productUnits = given(unit) ? st.ValueId(kUnitsList, text(unit), mayAdd).toLongLong() : 0;
      productPrice = given(price) ? QVariant(SaleStore::RoundMoney(numberOf(cells[price]))) : QVariant();
      st.Run(QStringLiteral("INSERT INTO Products (f_Group, f_Name, f_Units, f_Price, f_IdentNum) "
                            "VALUES (0, @0, @1, @2, @3)"),
             {nameText, productUnits, productPrice, codeText});
      product = db.LastInsertId();
    }
    const double quantity = given(amount) ? numberOf(cells[amount]) : 0;
    const double unitPrice = given(price) ? numberOf(cells[price]) : productPrice.toDouble();
    // A line's sum is an amount in kopecks; the unit price keeps what was given.
    const double total = Money::Kopecks(given(summ) ? numberOf(cells[summ]) : unitPrice * quantity);
    QString units;
    if (given(unit)) {
      units = text(unit);
    } else {
      const QString key = productUnits.toString();
      if (!unitNames.contains(key)) unitNames.insert(key, Collections::GetValue(db, key));
      units = unitNames.value(key);
    }
    st.Run(QStringLiteral(
                "INSERT INTO SaleProducts (f_Sale, f_Product, f_Name, f_Units, f_Size, f_SizeInt, f_Price, "
                "f_PriceFloat, f_PriceNoDiscount, f_TotalSummNoDiscount, f_Summ, f_TotalSumm, f_TotalSummFloat, "
                "f_NDSSumm, f_NDSSummFloat, f_SummDiscount, f_TypePrice, f_TypePriceId) "
                "VALUES (@0, @1, @2, @3, @4, @5, @6, @7, @7, @8, @9, @9, @8, '0', 0, 0, @10, 0)"),
           {sale, product, nameText, units, SaleStore::DecimalText(quantity), quantity,
             SaleStore::DecimalText(unitPrice), SaleStore::RoundMoney(unitPrice), SaleStore::RoundMoney(total),
             SaleStore::DecimalText(total), QStringLiteral("Цена продажи")});
    return true;
  };
  // The first row of the sheet names the columns.
  QVector<QStringList> cells;
  cells.reserve(table.Rows.size());
  for (const QVector<QVariant>& r : table.Rows) {
    QStringList texts;
    for (const QVariant& v : r) texts << TXlsxReader::ImportText(v);
    cells << texts;
  }
  TResult result = runRows(db, runKey(QStringLiteral("goods"), sale, cells), int(table.Rows.size()), row,
                           [](int r) { return r + 2; }, progress);
  result.UnreadCells = table.UnreadCells;
  result.CutCells = table.CutCells;
  return result;
}

}  // namespace ExcelImport
