#ifndef QN_TESTS_IMPORT_ENGINEIMPORTFIXTURE_H
#define QN_TESTS_IMPORT_ENGINEIMPORTFIXTURE_H

// An import fixture with an engine of its own: one file imported as the wizard imports it, the
// picture read back from the catalogue, and the run's report searched for a word.

#include "import/ImportFixture.h"

#include "import/QNImportEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace QNImportTest {

class EngineImportFixture : public ImportFixture {
protected:
    // The picture the file became, reloaded from the catalogue; null when none was added.
    Image* Import(const std::string& path)
    {
        tray->added.clear();
        EXPECT_TRUE(engine.ImportFile(QString::fromStdString(path))) << engine.LastFailure().toStdString();
        if (tray->added.empty())
            return nullptr;
        return Reloaded(tray->added.back());
    }

    // Whether a note of the run's report holds the words.
    bool NoteSays(const std::string& words) const
    {
        for (const QString& note : engine.RunNotes())
            if (note.toStdString().find(words) != std::string::npos)
                return true;
        return false;
    }

    QNImportEngine engine;
};

} // namespace QNImportTest

#endif
