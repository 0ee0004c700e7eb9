#ifndef QN_CORE_DEBUGSINK_H
#define QN_CORE_DEBUGSINK_H

#include <functional>
#include <string>

namespace QN {

// The one diagnostics channel of the program (XML warnings, the SQL of searches, the data
// upgrade). Writes a line to stderr unless a test or the shell installs its own sink.
using DebugSinkFunction = std::function<void(const std::string&)>;

void DebugOutput(const std::string& text);
// Installs a sink; an empty function restores stderr. Returns the previous sink.
DebugSinkFunction SetDebugSink(DebugSinkFunction sink);

} // namespace QN

#endif
