// Bringing a database up to its reference schema file: missing tables and
// columns, data fixes, newer document templates, help texts and, once per
// schema version, the indexes.
#include <sqlite3.h>

#include <QDateTime>
#include <QRegularExpression>

#include "Errors.h"
#include "TPrompter.h"
#include "Tdata.h"
#include "Log.h"

namespace {

QString errorText(const std::exception& e) {
  if (const auto* app = dynamic_cast<const TAppError*>(&e)) return app->Text();
  return QString::fromLocal8Bit(e.what());
}

// Names read from a schema file go into statements only when they look like
// the program's own names ("Paste Errors" has a blank).
bool safeIdentifier(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_ ]*$"));
  return pattern.match(name).hasMatch();
}

QString quoted(const QString& name) {
  return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

bool containsName(const QStringList& names, const QString& name) {
  return names.contains(name, Qt::CaseInsensitive);
}

// The user tables of a database, in the order they were created.
QStringList userTables(TConnection& c) {
  TDataSet q(&c);
  q.SQL = QStringLiteral(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_' "
      "ORDER BY rowid");
  q.Open();
  QStringList names;
  for (int row = 0; row < q.RecordCount(); ++row) names << q.ValueAt(row, 0).toString();
  return names;
}

struct Column {
  QString name;
  QString type;
};

QString tableInfoSql(const QString& table) { return QStringLiteral("PRAGMA table_info(") + quoted(table) + ')'; }

QVector<Column> columnsOf(TConnection& c, const QString& table) {
  TDataSet q(&c);
  q.SQL = tableInfoSql(table);
  q.Open();
  QVector<Column> columns;
  const int name = q.FieldIndexChecked(QStringLiteral("name"));
  const int type = q.FieldIndexChecked(QStringLiteral("type"));
  for (int row = 0; row < q.RecordCount(); ++row)
    columns.push_back({q.ValueAt(row, name).toString(), q.ValueAt(row, type).toString()});
  if (columns.isEmpty()) throw TDbError(QStringLiteral("Таблица не найдена: ") + table, q.SQL);
  return columns;
}

// Runs a definition taken from the schema file: exactly one statement that
// begins with one of the given words, nothing after it.
void execDefinition(TConnection& c, const QString& sql, const QString& kind,
                    const QString& otherKind = QString()) {
  const QString head = sql.trimmed();
  if (!head.startsWith(kind, Qt::CaseInsensitive) &&
      (otherKind.isEmpty() || !head.startsWith(otherKind, Qt::CaseInsensitive)))
    throw TDbError(QStringLiteral("Недопустимое определение в файле схемы"), sql);
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(c.Handle(), utf8.constData(), int(utf8.size()), &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    c.Fail(sql, rc);
  }
  struct Guard {
    sqlite3_stmt* s;
    ~Guard() { sqlite3_finalize(s); }
  } guard{stmt};
  if (!stmt || !QByteArray(tail).trimmed().isEmpty())
    throw TDbError(QStringLiteral("Недопустимое определение в файле схемы"), sql);
  rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) c.Fail(sql, rc);
}

}  // namespace

QString Tdata::JetTypeName(const QString& declaredType) {
  const QString t = declaredType.trimmed().toUpper();
  // Autonumbers and raw byte columns have no type of their own here.
  if (t.contains(QLatin1String("COUNTER")) || t.contains(QLatin1String("AUTOINCREMENT")) ||
      t.contains(QLatin1String("BINARY")) || t.contains(QLatin1String("GUID")))
    return QStringLiteral(" TEXT ");
  if (t.contains(QLatin1String("IMAGE")) || t.contains(QLatin1String("GRAPHIC")))
    return QStringLiteral(" OLEOBJECT ");
  switch (TDataSet::KindOfDeclType(t)) {
    case TFieldKind::Integer:
      return QStringLiteral(" INTEGER ");
    case TFieldKind::Boolean:
      return QStringLiteral(" BIT ");
    case TFieldKind::Float:
      return QStringLiteral(" FLOAT ");
    case TFieldKind::Money:
      return QStringLiteral(" MONEY ");
    case TFieldKind::DateTime:
      return QStringLiteral(" DATE ");
    case TFieldKind::Blob:
      return QStringLiteral(" OLEOBJECT ");
    case TFieldKind::Text:
    case TFieldKind::Unknown:
      break;
  }
  return QStringLiteral(" TEXT ");
}

bool Tdata::upgradeMetBusyFile() {
  const int code = sqlite3_errcode(adoConnection.Handle()) & 0xff;
  if (!m_upgrading || (code != SQLITE_BUSY && code != SQLITE_LOCKED)) return false;
  if (!m_upgradeBusy) {
    // Waited for once: the other steps that write give up at once, and all
    // of them are done at the next start.
    m_upgradeBusy = true;
    SetBusyWait(adoConnection, 0);
    Log::Write(QStringLiteral("Обновление базы данных отложено: база данных занята"), adoConnection.Path());
    TPrompter::Instance().Warning(UpgradeBusyText());
  }
  return true;
}

QString Tdata::UpgradeBusyText() {
  return QStringLiteral("База данных занята другим пользователем. Обновление базы данных будет выполнено при "
                        "следующем запуске программы.");
}

void Tdata::reportUpgradeProblem(const QString& what, const QString& detail) {
  m_upgradeOk = false;
  if (upgradeMetBusyFile()) return;
  TPrompter::Instance().Warning(detail.isEmpty() ? what : what + QLatin1Char('\n') + detail);
}

bool Tdata::UpgradeSchema() {
  m_upgradeOk = true;
  m_upgrading = true;
  m_upgradeBusy = false;
  struct TEnd {
    Tdata& d;
    ~TEnd() {
      d.m_upgrading = false;
      if (d.m_upgradeBusy) SetBusyWait(d.adoConnection, d.adoConnection.BusyTimeoutMs);
    }
  } end{*this};
  const QString problem = QStringLiteral("Ошибка при обновлении базы данных. ");

  // 1. The tables of both files.
  QStringList dataTables, schemeTables, createdTables;
  bool tablesRead = false;
  try {
    dataTables = userTables(adoConnection);
    schemeTables = userTables(adoConnection_scheme);
    tablesRead = true;
  } catch (const std::exception& e) {
    reportUpgradeProblem(QStringLiteral("Ошибка при получении списка таблиц"), errorText(e));
  }

  // 2. Missing tables and columns. Without both lists nothing can be compared.
  if (tablesRead) {
    try {
      for (const QString& table : schemeTables) {
        if (table.compare(QLatin1String("Paste Errors"), Qt::CaseInsensitive) == 0) continue;
        if (!safeIdentifier(table)) {
          reportUpgradeProblem(QStringLiteral("Недопустимое имя таблицы в файле схемы: ") + table, {});
          continue;
        }
        if (containsName(dataTables, table)) {
          QVector<Column> have, want;
          try {
            have = columnsOf(adoConnection, table);
            want = columnsOf(adoConnection_scheme, table);
          } catch (const std::exception&) {
            // Without both column lists the table's columns are left as they are (the reason is in the log).
            reportUpgradeProblem(QStringLiteral("Ошибка запроса имеющейся таблицы"), {});
            TPrompter::Instance().Warning(tableInfoSql(table));
            continue;
          }
          QStringList haveNames;
          for (const Column& c : have) haveNames << c.name;
          for (const Column& c : want) {
            if (containsName(haveNames, c.name)) continue;
            if (!safeIdentifier(c.name)) {
              reportUpgradeProblem(
                  QStringLiteral("Недопустимое имя столбца в файле схемы: ") + table + '.' + c.name, {});
              continue;
            }
            const QString type = JetTypeName(c.type);
            // Text compares without regard to case and a flag is never empty,
            // as everywhere in the database.
            QString extra;
            if (type == QLatin1String(" TEXT ")) extra = QStringLiteral("COLLATE UNOCASE");
            if (type == QLatin1String(" BIT ")) extra = QStringLiteral("NOT NULL DEFAULT 0");
            // A column that cannot be added is left for the next start.
            ExecDirect(QStringLiteral("ALTER TABLE ") + quoted(table) + QStringLiteral(" ADD COLUMN ") +
                       quoted(c.name) + type + extra);
          }
          continue;
        }
        if (table.compare(QLatin1String("oneTable"), Qt::CaseInsensitive) == 0) continue;
        // A missing table is made from the schema file's own definition, so
        // that its key (or its lack of one) is the reference one.
        bool namesOk = true;
        for (const Column& c : columnsOf(adoConnection_scheme, table)) {
          if (safeIdentifier(c.name)) continue;
          reportUpgradeProblem(
              QStringLiteral("Недопустимое имя столбца в файле схемы: ") + table + '.' + c.name, {});
          namesOk = false;
        }
        if (!namesOk) continue;
        const QString sql =
            adoConnection_scheme
                .Scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = @0"),
                        {table})
                .toString();
        try {
          execDefinition(adoConnection, sql, QStringLiteral("CREATE TABLE"));
          dataTables << table;
          createdTables << table;
        } catch (const std::exception&) {
          // The statement and SQLite's reason are in the log, written by the connection.
          reportUpgradeProblem(QStringLiteral("Ошибка при создании новой таблицы: ") + sql, {});
        }
      }
    } catch (const std::exception& e) {
      reportUpgradeProblem(QStringLiteral("Ошибка при проходе по таблицам"), errorText(e));
    }
  }

  // A table made here gets the indexes of its reference definition too; one
  // that cannot be made is reported and the others follow. (Tables that were
  // there keep theirs: the fixed indexes come with the schema version below.)
  if (!createdTables.isEmpty()) try {
    TDataSet indexes(&adoConnection_scheme);
    indexes.SQL = QStringLiteral(
        "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
        "ORDER BY rowid");
    indexes.Open();
    for (int row = 0; row < indexes.RecordCount(); ++row) {
      const QString name = indexes.ValueAt(row, 0).toString();
      const QString table = indexes.ValueAt(row, 1).toString();
      const QString sql = indexes.ValueAt(row, 2).toString();
      if (!safeIdentifier(name) || !safeIdentifier(table)) continue;
      const bool have = adoConnection.SchemaObjects(QStringLiteral("index"), {name}) > 0;
      const bool tableThere = adoConnection.SchemaObjects(QStringLiteral("table"), {table}) > 0;
      if (have || !tableThere || !containsName(createdTables, table)) continue;
      try {
        execDefinition(adoConnection, sql, QStringLiteral("CREATE INDEX"), QStringLiteral("CREATE UNIQUE INDEX"));
      } catch (const std::exception& e) {
        reportUpgradeProblem(problem + QStringLiteral("Не удалось создать индекс ") + name, errorText(e));
      }
    }
  } catch (const std::exception& e) {
    reportUpgradeProblem(problem + QStringLiteral("Не удалось прочитать индексы файла схемы"), errorText(e));
  }

  // 3. Data fixes, each on its own. Rows are written only when some need it,
  // so that a start does not wait for another workstation's writing for nothing.
  auto fixEmpty = [&](const QString& table, const QString& column) {
    try {
      const QString where = QStringLiteral(" WHERE ") + column + QStringLiteral(" = ''");
      if (adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM ") + table + where).toLongLong() > 0)
        adoConnection.Exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + column +
                           QStringLiteral(" = '1'") + where);
    } catch (const std::exception& e) {
      reportUpgradeProblem(problem + QStringLiteral("Не удалось исправить ") + table + '.' + column,
                           errorText(e));
    }
  };
  fixEmpty(QStringLiteral("OtherTypes"), QStringLiteral("f_TypeTip"));
  fixEmpty(QStringLiteral("Users"), QStringLiteral("f_SokrFioKont"));
  fixEmpty(QStringLiteral("Users"), QStringLiteral("f_clientDostup"));
  // The program reads "Основание контакта" and "Тип затрат" as the lists 22 and
  // 23, so they get those numbers; "Состояние клиента" takes the next free one.
  static const struct {
    const char* name;
    int id;
  } lists[] = {{"Состояние клиента", 0}, {"Основание контакта", 22}, {"Тип затрат", 23}};
  for (const auto& [name, id] : lists) {
    const QString list = QString::fromUtf8(name);
    try {
      const QVariant stored =
          adoConnection.Scalar(QStringLiteral("SELECT f_Id FROM Collections WHERE f_Name = @0 ORDER BY f_Id"), {list});
      const bool idFree =
          id != 0 && !adoConnection.Scalar(QStringLiteral("SELECT 1 FROM Collections WHERE f_Id = @0"), {id}).isValid();
      if (!stored.isValid() && id == 0)
        adoConnection.Exec(QStringLiteral("INSERT INTO Collections (f_Name) VALUES (@0)"), {list});
      else if (!stored.isValid())
        adoConnection.Exec(QStringLiteral("INSERT INTO Collections (f_Id, f_Name) VALUES (@0, @1)"), {id, list});
      else if (idFree)  // numbered by an earlier upgrade with the autonumber
        adoConnection.Exec(QStringLiteral("UPDATE Collections SET f_Id = @0 WHERE f_Id = @1"), {id, stored});
    } catch (const std::exception& e) {
      reportUpgradeProblem(problem + QStringLiteral("Не удалось добавить справочник \"") + list + '"',
                           errorText(e));
    }
  }

  // 4. Document templates newer in sales.print, copied into the database as they are.
  try {
    TDataSet source(&SalesPrint);
    source.SQL = QStringLiteral("SELECT * FROM DocForms");
    source.Open();
    for (int row = 0; row < source.RecordCount(); ++row) {
      source.MoveTo(row);
      const QString templateName = source.Value(QStringLiteral("DocFormName")).toString();
      try {
        const QVariant index = source.Value(QStringLiteral("DocFormIndex"));
        const QVariant sourceDate = source.Value(QStringLiteral("DateEdit"));
        TDataSet target(&adoConnection);
        target.SQL = QStringLiteral("SELECT * FROM DocForms WHERE DocFormIndex = @0");
        target.Params = {index};
        target.Open();
        const bool copy = target.IsEmpty() || target.IsNull(QStringLiteral("DateEdit")) ||
                          (sourceDate.isValid() &&
                           sourceDate.toDateTime() > target.Value(QStringLiteral("DateEdit")).toDateTime());
        if (!copy) continue;
        if (target.IsEmpty())
          target.Insert();
        else
          target.Edit();
        target.SetFieldValue(QStringLiteral("DocFormIndex"), index);
        target.SetFieldValue(QStringLiteral("DocFormName"), source.Value(QStringLiteral("DocFormName")));
        target.SetFieldValue(QStringLiteral("DocFormSys"), true);
        target.SetFieldValue(QStringLiteral("DateEdit"), sourceDate);
        target.SetFieldValue(QStringLiteral("DocFormFile"), source.Value(QStringLiteral("DocFormFile")));
        target.Post();
      } catch (const std::exception& e) {
        reportUpgradeProblem(problem + QStringLiteral("Не удалось обновить шаблон документа \"") + templateName +
                                 '"',
                             errorText(e));
      }
    }
  } catch (const std::exception& e) {
    reportUpgradeProblem(problem + QStringLiteral("Не удалось прочитать шаблоны документов"), errorText(e));
  }

  // 5. Help texts the database lacks; the schema file's rows are marked as
  // given out. The missing rows are found first and written in one
  // transaction, so a database busy on another workstation is waited for
  // once and reported once.
  try {
    TDataSet help(&adoConnection_scheme);
    help.SQL = QStringLiteral("SELECT rowid AS row_id, f_id2, f_note, f_replacement FROM Help");
    help.Open();
    QVector<int> missing;
    bool unmarked = false;
    for (int row = 0; row < help.RecordCount(); ++row) {
      if (adoConnection.Scalar(QStringLiteral("SELECT count(*) FROM Help WHERE f_id2 IS @0"), {help.ValueAt(row, 1)})
              .toLongLong() == 0)
        missing << row;
      if (help.ValueAt(row, 3).toInt() != 1) unmarked = true;
    }
    if (!missing.isEmpty()) {
      try {
        TTransaction t(adoConnection);
        for (int row : missing)
          adoConnection.Exec(QStringLiteral("INSERT INTO Help (f_id2, f_note, f_replacement) VALUES (@0, @1, 0)"),
                             {help.ValueAt(row, 1), help.ValueAt(row, 2)});
        t.Commit();
      } catch (const std::exception& e) {
        reportUpgradeProblem(problem + QStringLiteral("Не удалось скопировать тексты помощи"), errorText(e));
      }
    }
    if (unmarked) {
      try {
        adoConnection_scheme.Exec(QStringLiteral("UPDATE Help SET f_replacement = 1 WHERE f_replacement IS NOT 1"));
      } catch (const std::exception& e) {
        reportUpgradeProblem(problem + QStringLiteral("Не удалось отметить тексты помощи в файле схемы"), errorText(e));
      }
    }
  } catch (const std::exception& e) {
    reportUpgradeProblem(problem + QStringLiteral("Не удалось прочитать тексты помощи"), errorText(e));
  }

  // 6. Indexes, once per schema version.
  try {
    TDataSet reg(&adoConnection);
    reg.SQL = QStringLiteral("SELECT * FROM REG");
    reg.Open();
    const QVariant version = reg.IsEmpty() ? QVariant() : reg.Value(QStringLiteral("f_version"));
    if (!version.isValid() || version.toLongLong() != SchemaVersion) {
      // Each indexed column once (Sales.f_Client has one index).
      ExecDirect(QStringLiteral("CREATE INDEX NewIndex1 ON Docs (f_Sale)"));
      ExecDirect(QStringLiteral("CREATE INDEX NewIndex2 ON Sales (f_Client)"));
      ExecDirect(QStringLiteral("CREATE INDEX NewIndex3 ON Sales (f_user)"));
      ExecDirect(QStringLiteral("CREATE INDEX NewIndex4 ON Remembers (f_Client)"));
      ExecDirect(QStringLiteral("CREATE INDEX NewIndex5 ON Relations (f_Client)"));
      ExecDirect(QStringLiteral("CREATE INDEX NewIndex6 ON CollectionValue (f_Collection)"));
      ExecDirect(QStringLiteral("CREATE INDEX NewIndex7 ON CollectionValue (f_Value)"));
      ExecDirect(QStringLiteral("CREATE INDEX NewIndex8 ON ClientUsers (f_client)"));
      if (reg.IsEmpty())
        reg.Insert();
      else
        reg.Edit();
      reg.SetFieldValue(QStringLiteral("f_version"), SchemaVersion);
      reg.Post();
    }
  } catch (const std::exception& e) {
    reportUpgradeProblem(problem + QStringLiteral("Не удалось записать версию базы данных"), errorText(e));
  }
  return m_upgradeOk;
}
