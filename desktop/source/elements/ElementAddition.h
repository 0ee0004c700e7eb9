#ifndef QN_UI_ELEMENTADDITION_H
#define QN_UI_ELEMENTADDITION_H

#include <vector>

namespace QN {
class Element;
class Image;
}

// Adds a new element with each value's languages and texts (never its id) to each picture,
// every value to every picture, in one catalogue transaction: either all of them are stored,
// or none is and no picture keeps any of the new elements (the rows roll back and the objects
// leave the pictures again), so that no unstored element waits for a later save. Null
// pictures and values are skipped, and so is a value whose class does not match its kind.
// Answers the new elements, picture by picture in value order. A failure passes on (the
// QNException family, QNDatabaseException when there is no catalogue).
std::vector<QN::Element*> AddElementsToImages(const std::vector<QN::Image*>& images,
                                              const std::vector<const QN::Element*>& values);

#endif
