/*
 * Sends each diagnostic line to the installed sink or, failing that, to stderr if the environment
 * asks for it. One mutex guards both output and sink changes.
 */
#include "model/exceptions/DebugSink.h"

#include <cstdio>
#include <cstdlib>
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
// Asked for once, as the process started.
bool ToStderr()
{
    // Read on the first line that finds no sink; later changes to the variable have no effect.
    static const bool wanted = [] {
        const char* value = std::getenv("QN_DEBUG");
        return value && *value && std::string(value) != "0";
    }();
    return wanted;
}
} // namespace

void DebugOutput(const std::string& text)
{
    // Held while the sink runs, so a sink must not call DebugOutput or SetDebugSink.
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink()) {
        Sink()(text);
        return;
    }
    if (!ToStderr())
        return;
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
