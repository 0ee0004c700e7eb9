#include "tray/TrayEntry.h"

#include <utility>

TrayEntry::TrayEntry(Image* picture, std::unique_ptr<QImage> decoded)
    : image(picture), thumbnail(std::move(decoded))
{
}
