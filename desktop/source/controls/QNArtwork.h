#ifndef QN_UI_QNARTWORK_H
#define QN_UI_QNARTWORK_H

// The artwork compiled into the program (":/qncatalogue/..."): toolbar strips, icons, splash.
class QNArtwork {
public:
    // Registers it with Qt's resource system (safe to call more than once).
    static void Register();
};

#endif
