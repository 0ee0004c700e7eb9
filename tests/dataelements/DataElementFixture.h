#ifndef QN_TESTS_DATAELEMENTS_DATAELEMENTFIXTURE_H
#define QN_TESTS_DATAELEMENTS_DATAELEMENTFIXTURE_H

// The definitions take their label texts from the process-wide label file, which loads once
// from the working folder: the environment works in a copy of the shipped profile for the
// whole run. Each test builds its own manager over a file in a folder of its own.

#include "xml/XercesDataElementManager.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace DataElementsTest {

namespace fs = std::filesystem;

class DataElementTest : public ::testing::Test {
protected:
    // A copy of the shipped definitions (with their grammar) in this test's folder.
    fs::path ShippedCopy()
    {
        CopyGrammar();
        const fs::path p = m_dir / "QNDataElements.xml";
        fs::copy_file(QNTest::ShippedProfileDir() / "QNDataElements.xml", p,
                      fs::copy_options::overwrite_existing);
        return p;
    }

    // A definitions file made of the given sections' contents.
    fs::path WriteDefinitions(const std::string& metadata, const std::string& languages = "",
                              const std::string& countries = "", const std::string& options = "")
    {
        CopyGrammar();
        const fs::path p = m_dir / "QNDataElements.xml";
        QNTest::WriteFile(p,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<DataElements xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:noNamespaceSchemaLocation=\"QNDataElements.xsd\">\n"
            "<Metadata>" + metadata + "</Metadata>\n"
            "<Enumerations>" + options + "</Enumerations>\n"
            "<Languages>" + languages + "</Languages>\n"
            "<Countries>" + countries + "</Countries>\n"
            "</DataElements>\n");
        return p;
    }

    std::unique_ptr<XercesDataElementManager> Open(const fs::path& p)
    {
        return std::make_unique<XercesDataElementManager>(p.string());
    }

    QNTest::TempDir m_dir;

private:
    void CopyGrammar()
    {
        fs::copy_file(QNTest::ShippedProfileDir() / "QNDataElements.xsd", m_dir / "QNDataElements.xsd",
                      fs::copy_options::overwrite_existing);
    }
};

} // namespace DataElementsTest

#endif
