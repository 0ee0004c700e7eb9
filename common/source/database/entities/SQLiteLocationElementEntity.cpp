/*
 * Supplies the SQL that ties the shared seen/unseen element code to QNLocationElement; all of it
 * goes to the base class through the constructor.
 */
#include "database/entities/SQLiteLocationElementEntity.h"

namespace QN {

// Insert placeholders run id, language, seen, unseen; the update's run seen, unseen, id, language.
SQLiteLocationElementEntity::SQLiteLocationElementEntity()
    : SQLiteSeenUnseenElementEntity(
          {__FILE__, 135, 156, 171, 187, 208, 257, 263, 236, 283, 304},
          {"DELETE FROM QNLocationElement WHERE elementId = '%ld' and languageLabel = '%d'",
           "DELETE FROM QNLocationElement WHERE elementId = '%ld'",
           "SELECT languageLabel, seen, unseen FROM QNLocationElement WHERE elementId = '%ld'"},
          "INSERT INTO QNLocationElement (elementId, languageLabel, seen, unseen) VALUES ('%ld', "
          "'%d', '%q', '%q')",
          "UPDATE QNLocationElement SET seen = '%q', unseen = '%q' WHERE elementId = '%ld' AND "
          "languageLabel = '%d'")
{
}

SQLiteLocationElementEntity::~SQLiteLocationElementEntity() = default;

} // namespace QN
