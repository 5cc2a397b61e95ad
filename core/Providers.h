#pragma once
#include <QString>

class TConnection;
class TDataSet;
struct TSession;

// What the provider card shows and edits of one Providers row.
struct TProviderCard {
  QString ProvId;  // f_provId
  QString FullName, ShortName, Urad, Factad, Korad, Phone, Email, Web, FIOC, Other;
};

// The business's suppliers (Providers): the list and its search, the card's
// save with one history line per changed column, and the deletion that is
// refused while stock movements name the provider.
namespace ProviderStore {

inline const QString kHistoryKind = QStringLiteral("Поставщик");
inline const QString kDeleteQuestion = QStringLiteral("Удалить выбранного поставщика?");
// The refusal of a deletion: two lines, the second begins with a blank.
QString HasReceiptsText();

// Whether the user may change providers and their receipts: the warehouse
// right, never a guest.
bool MayChange(const TSession& s);

// The list: every provider, or (text not empty) those whose full or short
// name contains the text in any case, Cyrillic included. The text is bound.
void OpenList(TDataSet& query, const QString& text = {});

// The status pane: "Всего поставщиков: N | Текущий поставщик: name".
QString StatusText(int count, const QString& currentName);
// The status pane of a search: "Всего поставщиков: N" for an empty text,
// "Найдено поставщиков: N" otherwise.
QString SearchStatusText(const QString& text, int count);
// The receipts label: "Приходы от поставщика: name".
QString ReceiptsLabelText(const QString& name);

// The card of a provider; found is false (and the card empty) when there is none.
TProviderCard Load(TConnection& db, qint64 id, bool* found = nullptr);

// Adds (id 0) or rewrites a provider. The ten named columns (all but the
// identifier) are compared exactly with the stored row (empty for a new one);
// each that differs writes one history line of kind "Поставщик" naming the
// provider by the entered full name, with the edited row's id as object (0
// for a new provider). Lines and row are one transaction. Returns the
// provider's id, 0 when an edited row is gone. Throws TAppError without the right.
qint64 Save(TConnection& db, const TSession& s, qint64 id, const TProviderCard& card);

// The movements of any kind that name the provider.
int MovementCount(TConnection& db, qint64 id);

enum class TDeleteResult { Deleted, HasMovements, Missing };
// Deletes the provider with the history line "Удален поставщик …" unless
// movements name it. Throws TAppError without the right.
TDeleteResult Delete(TConnection& db, const TSession& s, qint64 id);

}  // namespace ProviderStore
