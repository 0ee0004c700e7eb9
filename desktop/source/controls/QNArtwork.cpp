#include "controls/QNArtwork.h"

#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitArtwork() { Q_INIT_RESOURCE(qncatalogue); }

void QNArtwork::Register() { InitArtwork(); }
