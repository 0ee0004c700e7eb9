#ifndef QN_TESTS_RECORDS_PROFILEENVIRONMENT_H
#define QN_TESTS_RECORDS_PROFILEENVIRONMENT_H

// The records take their defaults from the process-wide data-element manager, and the
// display texts read the configuration and the labels: those stores load once per process
// from the working folder. The environment puts a copy of the shipped profile into a
// temporary folder and works there for the whole run.

#include "xml/XercesDataElementManager.h"

#include <gtest/gtest.h>

namespace RecordsTest {

// Fixture of the tests that need the loaded stores.
class WithProfile : public ::testing::Test {
protected:
    static XercesDataElementManager& Manager() { return XercesDataElementManager::Instance(); }
};

} // namespace RecordsTest

#endif
