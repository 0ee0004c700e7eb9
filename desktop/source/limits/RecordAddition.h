#ifndef QN_UI_RECORDADDITION_H
#define QN_UI_RECORDADDITION_H

#include <vector>

namespace QN {
class Image;
class Limit;
class Usage;
}

// Adds a new limit (usage) with the value's fields, never its id, to each picture in one
// catalogue transaction: either every picture gets it, or none does and no picture keeps the
// new record (the rows roll back and the objects leave the pictures again), so that a retry
// adds each once. Null pictures are skipped. Answers the new records in picture order. A
// failure passes on (the QNException family, QNDatabaseException when there is no catalogue).
std::vector<QN::Limit*> AddLimitToImages(const std::vector<QN::Image*>& images, const QN::Limit& value);
std::vector<QN::Usage*> AddUsageToImages(const std::vector<QN::Image*>& images, const QN::Usage& value);

#endif
