#ifndef QN_ACQUIRE_SANEACCESS_H
#define QN_ACQUIRE_SANEACCESS_H

#include "acquire/QNScannerDevice.h"
#include "acquire/QNScannerOption.h"
#include "acquire/ScanFrameParameters.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// The one place where SANE is called. An object keeps SANE started (sane_init with the first
// object of the process, sane_exit with the last) and holds at most one open scanner. Every
// SANE status that is not an ordinary answer becomes a QNAcquireException naming what was
// asked and SANE's own text; the end of a frame and an empty feeder are ordinary answers.
// SANE reads its configuration when it starts (SANE_CONFIG_DIR, dll.conf).
class SaneAccess {
public:
    SaneAccess();
    ~SaneAccess();
    SaneAccess(const SaneAccess&) = delete;
    SaneAccess& operator=(const SaneAccess&) = delete;

    // Every scanner SANE reaches (network scanners included), in SANE's order.
    std::vector<QNScannerDevice> ListDevices();

    // Opens a scanner by name (closing the one open).
    void Open(const std::string& device);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    const std::string& OpenDevice() const { return m_device; }

    // The options with a name, in the device's order.
    std::vector<QNScannerOption> Options();
    // Sets an option from its text; false (nothing set) when the device lacks it or it is
    // inactive or read-only; a value the device refuses throws OptionFailed.
    bool SetOption(const std::string& name, const std::string& value);
    // The present value as text; empty when the device lacks the option.
    std::string OptionValue(const std::string& name);

    // Starts a frame or page: false when the feeder is out of documents.
    bool Start();
    ScanFrameParameters Parameters();
    // Bytes read into the buffer; 0 at the end of the frame. A device that sends nothing for
    // the stall limit fails the read (ReadFailed). The wait is bounded for a device that offers
    // a select descriptor (SANE's way to wait for data); for one that does not, a read that
    // blocks is waited for inside SANE.
    std::size_t Read(unsigned char* buffer, std::size_t size);
    // Ends an acquisition (after the last page, or to stop).
    void Cancel();

    // How long a read waits for data that do not come (one minute; tests shorten it).
    static std::chrono::milliseconds StallLimit();
    static void SetStallLimit(std::chrono::milliseconds limit);

private:
    int FindOption(const std::string& name);
    // Waits until the select descriptor is readable; throws ReadFailed at the deadline.
    void WaitForData(std::chrono::steady_clock::time_point deadline);

    void* m_handle = nullptr;
    std::string m_device;
    int m_selectFd = -1;
};

#endif
