#ifndef QN_UI_QNDATAUPGRADE_H
#define QN_UI_QNDATAUPGRADE_H

namespace QN {
class DataElementManager;
}

// Brings a data-element file of an earlier version up to date at every start: the prior file
// name becomes searchable, and the Latin language (DBCode 142) and the country of pictures of
// no nation (ISO "--", DBCode 240) are added when missing. Each step tests first, so a file
// that is up to date is left alone.
class QNDataUpgrade {
public:
    QNDataUpgrade() = default;

    // Upgrades the process-wide data-element manager. Failures of the manager (reading or
    // writing the file) pass through; the start-up reports them and goes on.
    void Run();

    // The steps on a given manager. Additions are written to the file at once by the manager;
    // the search flag only in memory (the manager writes it at exit).
    static void UpgradeDataElements(QN::DataElementManager& manager);
    // Adds to the connected catalogue the tables and columns that earlier versions lacked (the
    // pictures' hashes and their turned hashes); true when it added any. Database failures
    // pass through.
    static bool UpgradeCatalogue();
};

#endif
