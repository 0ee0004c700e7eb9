/*
 * Supplies the event kind's table, statements and error lines; the seen/unseen template does the
 * saving and loading.
 */
#include "database/entities/SQLiteEventElementEntity.h"

namespace QN {

// The numbers follow the field order of Sites, so 239 is deleteLanguage. The select must list seen
// before unseen, as SetTexts goes by position.
SQLiteEventElementEntity::SQLiteEventElementEntity()
    : SQLiteSeenUnseenElementEntity(
          {__FILE__, 138, 158, 173, 190, 211, 260, 266, 239, 286, 308},
          {"DELETE FROM QNEventElement WHERE elementId = '%ld' and languageLabel = '%d'",
           "DELETE FROM QNEventElement WHERE elementId = '%ld'",
           "SELECT languageLabel, seen, unseen FROM QNEventElement WHERE elementId = '%ld'"},
          "INSERT INTO QNEventElement (elementId, languageLabel, seen, unseen) VALUES ('%ld', "
          "'%d', '%q', '%q')",
          "UPDATE QNEventElement SET seen = '%q', unseen = '%q' WHERE elementId = '%ld' AND "
          "languageLabel = '%d'")
{
}

SQLiteEventElementEntity::~SQLiteEventElementEntity() = default;

} // namespace QN
