#ifndef QN_ACQUIRE_QNSCANSETTINGS_H
#define QN_ACQUIRE_QNSCANSETTINGS_H

#include <string>
#include <utility>
#include <vector>

// What the user chose for one acquisition: the scanner and the options to set on it, by
// SANE option name and value text ("source" "Automatic Document Feeder", "mode" "Color",
// "depth" "16", "resolution" "300"), set in this order. Options the device lacks are left out.
struct QNScanSettings {
    std::string device;
    std::vector<std::pair<std::string, std::string>> options;

    void Set(const std::string& name, const std::string& value)
    {
        for (auto& option : options)
            if (option.first == name) {
                option.second = value;
                return;
            }
        options.emplace_back(name, value);
    }
    std::string Get(const std::string& name) const
    {
        for (const auto& option : options)
            if (option.first == name)
                return option.second;
        return {};
    }
};

#endif
