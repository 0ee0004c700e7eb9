/*
 * Binds the shared seen/unseen element code to QNOtherElement by passing its statements to the
 * base constructor.
 */
#include "database/entities/SQLiteOtherElementEntity.h"

namespace QN {

// %q doubles single quotes, so a text like "it's" stays within its literal; the first delete
// removes one language's row, the second every language's.
SQLiteOtherElementEntity::SQLiteOtherElementEntity()
    : SQLiteSeenUnseenElementEntity(
          {__FILE__, 138, 159, 174, 190, 211, 259, 264, 239, 284, 305},
          {"DELETE FROM QNOtherElement WHERE elementId = '%ld' and languageLabel = '%d'",
           "DELETE FROM QNOtherElement WHERE elementId = '%ld'",
           "SELECT languageLabel, seen, unseen FROM QNOtherElement WHERE elementId = '%ld'"},
          "INSERT INTO QNOtherElement (elementId, languageLabel, seen, unseen) VALUES ('%ld', "
          "'%d', '%q', '%q')",
          "UPDATE QNOtherElement SET seen = '%q', unseen = '%q' WHERE elementId = '%ld' AND "
          "languageLabel = '%d'")
{
}

SQLiteOtherElementEntity::~SQLiteOtherElementEntity() = default;

} // namespace QN
