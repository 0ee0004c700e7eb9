#ifndef QN_APP_QNCOMMANDLINE_H
#define QN_APP_QNCOMMANDLINE_H

#include <string>
#include <vector>

// What the program was asked to do on its command line, read before any window system is
// touched (so that --help and --version work without a display):
//   qncatalogue [FILE...]                      the program; the files are imported
//   qncatalogue --help | -h                    usage, then ends
//   qncatalogue --version | -V                 the version, then ends
//   qncatalogue --update-profile <shipped> [help]
//                                              brings the profile in the working folder up to
//                                              date with the shipped one, then ends
// "--" ends the options: every later argument is a file, even one that starts with "-".
class QNCommandLine {
public:
    enum class Action { Run, Help, Version, UpdateProfile, Error };

    static QNCommandLine Parse(const std::vector<std::string>& arguments);
    static QNCommandLine Parse(int argc, char** argv);

    Action GetAction() const { return m_action; }
    // The files to import (as given; relative to the working folder).
    const std::vector<std::string>& Files() const { return m_files; }
    // --update-profile: the shipped profile folder and the help folder (may be empty).
    const std::string& ShippedFolder() const { return m_shipped; }
    const std::string& HelpFolder() const { return m_help; }
    // Error: what was wrong, one line.
    const std::string& ErrorText() const { return m_error; }

    static std::string UsageText(const std::string& program);
    static std::string VersionText(const std::string& version);

    // The process exit codes: 0 done, 1 failed, 2 a command line that cannot be followed.
    static constexpr int ExitUsage = 2;

private:
    Action m_action = Action::Run;
    std::vector<std::string> m_files;
    std::string m_shipped;
    std::string m_help;
    std::string m_error;
};

#endif
