#include "model/exceptions/DebugSink.h"

#include <cstdio>
#include <mutex>

namespace QN {

namespace {
std::mutex& SinkMutex()
{
    static std::mutex m;
    return m;
}
DebugSinkFunction& Sink()
{
    static DebugSinkFunction s;
    return s;
}
} // namespace

void DebugOutput(const std::string& text)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink()) {
        Sink()(text);
        return;
    }
    std::fputs(text.c_str(), stderr);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
}

DebugSinkFunction SetDebugSink(DebugSinkFunction sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    DebugSinkFunction old = Sink();
    Sink() = std::move(sink);
    return old;
}

} // namespace QN
