#include "elements/ElementAddition.h"

#include "model/elements/Element.h"
#include "core/Image.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"

#include <algorithm>

using QN::Element;
using QN::Image;

std::vector<Element*> AddElementsToImages(const std::vector<Image*>& images,
                                          const std::vector<const Element*>& values)
{
    const auto present = [](const auto* p) { return p != nullptr; };
    if (std::none_of(images.begin(), images.end(), present) ||
        std::none_of(values.begin(), values.end(), present))
        return {};
    // A rollback (a failed store, or the commit itself failing) takes the new elements out of
    // their pictures again, without the catalogue: see DatabaseTransaction.
    std::vector<Element*> elements;
    QN::DatabaseTransaction transaction;
    for (Image* image : images) {
        if (!image)
            continue;
        for (const Element* value : values) {
            if (!value)
                continue;
            if (Element* added = image->AddOrUpdateElement(*value, nullptr))
                elements.push_back(added);
        }
    }
    transaction.Commit();
    return elements;
}
