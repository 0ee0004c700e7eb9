/*
 * Turns the argument list into one action with its files or folders, and supplies the usage and
 * version texts. The argv overload drops the program name and hands over to the vector overload,
 * which reads from left to right in one pass. An error ends the pass at once and leaves no files.
 * Help and version let the pass go on, so an unknown option after them still makes the result an
 * error.
 */
#include "app/QNCommandLine.h"

QNCommandLine QNCommandLine::Parse(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return Parse(arguments);
}

QNCommandLine QNCommandLine::Parse(const std::vector<std::string>& arguments)
{
    QNCommandLine line;
    auto fail = [&line](std::string text) {
        line.m_action = Action::Error;
        line.m_error = std::move(text);
        line.m_files.clear();
        return line;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument and a lone "-" count as files; the test for empty must come before
        // argument[0] is looked at.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            line.m_files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // The first of --help and --version wins; files beside them are not imported.
            if (line.m_action == Action::Run)
                line.m_action = Action::Help;
        } else if (argument == "--version" || argument == "-V") {
            if (line.m_action == Action::Run)
                line.m_action = Action::Version;
        } else if (argument == "--update-profile") {
            if (i != 0)
                return fail("--update-profile must come first");
            if (i + 1 >= arguments.size())
                return fail("--update-profile needs the shipped profile folder");
            // The folders are taken by position and never read as options: "--update-profile a b"
            // gives m_shipped "a" and m_help "b", and a third one is an error.
            line.m_action = Action::UpdateProfile;
            line.m_shipped = arguments[i + 1];
            if (i + 2 < arguments.size())
                line.m_help = arguments[i + 2];
            if (i + 3 < arguments.size())
                return fail("--update-profile takes at most two folders");
            return line;
        } else {
            return fail("unknown option: " + argument);
        }
    }
    // Files can be gathered on either side of --help or --version ("a.jpg --help" stores a.jpg
    // first), so they are dropped only once the pass is over.
    if (line.m_action != Action::Run)
        line.m_files.clear();
    return line;
}

std::string QNCommandLine::UsageText(const std::string& program)
{
    return "Usage: " + program + " [OPTION]... [FILE]...\n"
           "A catalogue of pictures: imports, catalogues, searches, browses and exports them.\n"
           "Files named on the command line are imported into the catalogue (into the running\n"
           "program, if one runs on this profile).\n"
           "\n"
           "      --setup-only make or update the profile and end (taken by the launcher\n"
           "                   that starts the program, as the first argument)\n"
           "  -h, --help       show this help and end\n"
           "  -V, --version    show the version and end\n"
           "      --           every later argument is a file\n"
           "\n"
           "The profile (settings, catalogue, repository) is in\n"
           "${XDG_DATA_HOME:-~/.local/share}/qncatalogue.\n"
           "Diagnostics go to stderr when QN_DEBUG is set (to anything but 0).\n";
}

std::string QNCommandLine::VersionText(const std::string& version)
{
    return "qncatalogue " + version + "\n";
}
