/*
 * Builds an unselected tray cell that points at the given picture.
 */
#include "tray/TrayEntry.h"

TrayEntry::TrayEntry(Image* picture) : image(picture) {}
