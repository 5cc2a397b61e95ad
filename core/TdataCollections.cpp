// The data module's reference-list routines: thin wrappers over Collections
// on the main connection, with the rights of the given session's user.
#include "Collections.h"
#include "TSession.h"
#include "Tdata.h"

QString Tdata::GetCollectionValueId(const TSession& session, int collection, const QString& value) {
  return Collections::GetValueId(adoConnection, QString::number(collection), value,
                                 Collections::MayChangeCollections(session));
}

QString Tdata::GetCollectionValueIdForced(int collection, const QString& value) {
  return Collections::GetValueId(adoConnection, QString::number(collection), value, true);
}

QString Tdata::GetCollectionValue(const QString& id) { return Collections::GetValue(adoConnection, id); }
