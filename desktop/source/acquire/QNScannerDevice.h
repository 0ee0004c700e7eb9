#ifndef QN_ACQUIRE_QNSCANNERDEVICE_H
#define QN_ACQUIRE_QNSCANNERDEVICE_H

#include <string>

// One scanner as SANE lists it.
struct QNScannerDevice {
    std::string name;   // the name that opens it, e.g. "test:0"
    std::string vendor;
    std::string model;
    std::string type;   // "flatbed scanner", "virtual device", ...

    // "vendor model (name)", the text the chooser shows.
    std::string DisplayText() const
    {
        std::string text = vendor;
        if (!model.empty())
            text += (text.empty() ? "" : " ") + model;
        return text.empty() ? name : text + " (" + name + ")";
    }
};

#endif
