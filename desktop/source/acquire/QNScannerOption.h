#ifndef QN_ACQUIRE_QNSCANNEROPTION_H
#define QN_ACQUIRE_QNSCANNEROPTION_H

#include <string>
#include <vector>

// One option of an open scanner, as the chooser offers it.
struct QNScannerOption {
    enum Type { Bool, Int, Fixed, String, Other };

    std::string name;   // SANE's option name ("mode", "source", "depth", "resolution", ...)
    std::string title;  // the device's own title
    Type type = Other;
    bool active = false;   // the option means something in the present settings
    bool settable = false; // software may set it
    std::string value;     // the present value as text (numbers in the C locale)
    std::vector<std::string> choices; // a list constraint: the allowed values as text
    double minimum = 0;    // a range constraint (min == max == 0: none)
    double maximum = 0;
    double step = 0;
};

#endif
