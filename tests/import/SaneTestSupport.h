#ifndef QN_TESTS_IMPORT_SANETESTSUPPORT_H
#define QN_TESTS_IMPORT_SANETESTSUPPORT_H

// SANE's "test" backend as the scanner of the tests: a private configuration folder whose
// dll.conf names only that backend (or none), set while the object lives. SANE reads it when
// the first scanner object of the process starts SANE.

#include "acquire/SaneAccess.h"
#include "model/exceptions/QNException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace QNImportTest {

// SANE's backends keep the configuration folder they first read for the life of the process,
// so the suite uses one folder throughout and changes only its dll.conf.
class ScopedSaneConfig {
public:
    explicit ScopedSaneConfig(bool withTestBackend = true)
    {
        static QNTest::TempDir dir;
        static bool written = false;
        m_dir = dir.Path();
        if (!written) {
            // The backend's own defaults: two devices, grey 8 bits, 50 dpi, an 80 x 100 mm
            // area (157 x 196 pixels). Without this file it scans one pixel.
            QNTest::WriteFile(m_dir / "test.conf",
                              "number_of_devices 2\nmode Gray\ndepth 8\nhand-scanner false\n"
                              "three-pass false\nthree-pass-order RGB\nresolution_min 1.0\n"
                              "resolution_max 1200.0\nresolution_quant 1.0\nresolution 50.0\n"
                              "test-picture \"Solid black\"\ninvert-endianess false\nread-limit false\n"
                              "read-limit-size 1\nread-delay false\nread-delay-duration 1000\n"
                              "read-status-code \"Default\"\nfuzzy-parameters false\nppl-loss 0\n"
                              "non-blocking false\nselect-fd false\nenable-test-options false\n"
                              "geometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
                              "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n");
            written = true;
        }
        QNTest::WriteFile(m_dir / "dll.conf", withTestBackend ? "test\n" : "");
        ::setenv("SANE_CONFIG_DIR", m_dir.c_str(), 1);
    }
    ~ScopedSaneConfig() { QNTest::WriteFile(m_dir / "dll.conf", "test\n"); }

private:
    std::filesystem::path m_dir;
};

// Whether SANE and its test backend are installed: asked once, with the test backend's
// configuration, by listing the devices (no device is opened, nothing waits).
inline bool TestScannerPresent()
{
    static const bool present = [] {
        ScopedSaneConfig config;
        try {
            SaneAccess sane;
            for (const QNScannerDevice& device : sane.ListDevices())
                if (device.name == "test:0")
                    return true;
        } catch (const QNException&) {
        }
        return false;
    }();
    return present;
}

} // namespace QNImportTest

// Skips the test, saying why, on a machine without SANE's test backend (Debian's
// libsane1 ships it).
#define QN_REQUIRE_TEST_SCANNER()                                                             \
    do {                                                                                      \
        if (!::QNImportTest::TestScannerPresent())                                            \
            GTEST_SKIP() << "SANE's test backend (test:0) is not available here; the scanner " \
                            "tests need it";                                                  \
    } while (false)

#endif
