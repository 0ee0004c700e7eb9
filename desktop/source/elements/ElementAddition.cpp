#include "elements/ElementAddition.h"

#include "core/DebugSink.h"
#include "core/Element.h"
#include "core/Image.h"
#include "core/QNException.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

using QN::Element;
using QN::Image;

namespace {

using Added = std::vector<std::pair<Image*, Element*>>;

// The elements the picture holds now and did not hold before.
void CollectNew(Image* image, const std::vector<Element*>& before, Added& added)
{
    for (Element* element : image->GetAllElements())
        if (std::find(before.begin(), before.end(), element) == before.end())
            added.emplace_back(image, element);
}

// Takes the new elements out of their pictures again, last first, once their rows have rolled
// back (a connection whose transaction SQLite ended accepts statements again only then). The
// removal deletes no row that another element could have taken meanwhile: the caller still
// holds the database mutex. One that fails is logged and the others go on.
void DropAgain(const Added& added) noexcept
{
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
        try {
            it->first->RemoveElement(it->second);
        } catch (const QN::QNException& e) {
            QN::DebugOutput("Adding elements: a new element stays with picture " +
                            std::to_string(it->first->GetImageId()) + ": " + e.GetMessage());
        } catch (const std::exception& e) {
            QN::DebugOutput(std::string("Adding elements: a new element stays: ") + e.what());
        }
    }
}

} // namespace

std::vector<Element*> AddElementsToImages(const std::vector<Image*>& images,
                                          const std::vector<const Element*>& values)
{
    const auto present = [](const auto* p) { return p != nullptr; };
    if (std::none_of(images.begin(), images.end(), present) ||
        std::none_of(values.begin(), values.end(), present))
        return {};
    Added added;
    QN::DatabaseLock lock;
    try {
        QN::DatabaseTransaction transaction;
        for (Image* image : images) {
            if (!image)
                continue;
            for (const Element* value : values) {
                if (!value)
                    continue;
                const std::vector<Element*> before = image->GetAllElements();
                try {
                    image->AddOrUpdateElement(*value, nullptr);
                } catch (...) {
                    // The picture takes the element in before it stores it.
                    CollectNew(image, before, added);
                    throw;
                }
                CollectNew(image, before, added);
            }
        }
        transaction.Commit();
    } catch (...) {
        DropAgain(added);
        throw;
    }
    std::vector<Element*> elements;
    elements.reserve(added.size());
    for (const auto& entry : added)
        elements.push_back(entry.second);
    return elements;
}
