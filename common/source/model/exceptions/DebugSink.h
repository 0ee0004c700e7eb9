#ifndef QN_CORE_DEBUGSINK_H
#define QN_CORE_DEBUGSINK_H

#include <functional>
#include <string>

namespace QN {

// The one diagnostics channel of the program (XML warnings, the SQL of searches, the data
// upgrade). A test or the shell may install its own sink; without one a line goes to stderr
// only when the environment variable QN_DEBUG is set (to anything but "" or "0"), so that a
// user sees no diagnostics by default. What the user must read goes on stderr itself.
using DebugSinkFunction = std::function<void(const std::string&)>;

void DebugOutput(const std::string& text);
// Installs a sink; an empty function restores stderr. Returns the previous sink.
DebugSinkFunction SetDebugSink(DebugSinkFunction sink);

} // namespace QN

#endif
