#ifndef QN_TESTS_BROWSE_BROWSEFIXTURE_H
#define QN_TESTS_BROWSE_BROWSEFIXTURE_H

// A temporary copy of the shipped profile with a small catalogue as the working folder; the
// stores load from it on first use; the prompt seam records every box.
//
// The catalogue (accepted pictures unless said otherwise; creation dates as stored):
//   1-4  2003-05-01 .. 2003-05-04          5  2003, month not set (20039999)
//   6    2003-12-31                        7  2004-01-10, catalogued
//   8    2004-01-20, catalogued            9  creation date not set (99999999)
//   10   2003-05-20, new (status 0), not counted by the date panel
// Groups: 1 Alpha (pictures 1, 2), 2 beta (picture 2), 3 Zoo (none).

#include "support/ProfileFixture.h"

#include <QTest>

#include <string>

namespace QNBrowseTest {

namespace fs = std::filesystem;

inline void ResetStores() { QNTest::ResetProfileStores(); }

inline std::string Label(const char* key) { return XercesLabelFile::Instance().GetLabel(key); }

// Waits (bounded) until a panel's counting worker has answered and its counts are shown.
template <class Panel>
bool WaitForCounts(Panel& panel)
{
    return QTest::qWaitFor([&panel] { return panel.CountsShownNow(); }, 10000);
}

class BrowseFixture : public QNTest::ProfileFixture {
protected:
    QMessageBox::StandardButton Answer(const QNPrompt::Request& r) override
    {
        return r.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    }

    // The catalogue of the header comment.
    void FillCatalogue()
    {
        Sql("INSERT INTO QNImage (imageId, statusLabel, formatId, creationDate, cataloguingComplete) VALUES "
            "(1, 1, 2, 20030501, 'N'), (2, 1, 2, 20030502, 'N'), (3, 1, 2, 20030503, 'N'), "
            "(4, 1, 2, 20030504, 'N'), (5, 1, 2, 20039999, 'N'), (6, 1, 2, 20031231, 'N'), "
            "(7, 1, 2, 20040110, 'Y'), (8, 1, 2, 20040120, 'Y'), (9, 1, 2, 99999999, 'N'), "
            "(10, 0, 2, 20030520, 'N');"
            "INSERT INTO QNGroup (groupId, name) VALUES (1, 'Alpha'), (2, 'beta'), (3, 'Zoo');"
            "INSERT INTO QNGroupImageLink (groupId, imageId) VALUES (1, 1), (1, 2), (2, 2);");
    }
};

} // namespace QNBrowseTest

#endif
