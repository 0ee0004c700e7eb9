#ifndef QN_BENCH_PROCESSSTATUS_H
#define QN_BENCH_PROCESSSTATUS_H

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace QNBench {

// A field of /proc/self/status given in kB ("VmRSS:", "VmHWM:", ...), in megabytes; 0 when
// the field is not there.
inline double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atof(line.c_str() + length) / 1024.0;
    return 0;
}

} // namespace QNBench

#endif
