// qncatalogue: the picture catalogue. Run it in the profile folder (scripts/run does).
//   qncatalogue                                   the program
//   qncatalogue --update-profile <shipped> [help] brings the profile in the working folder up
//                                                 to date with the shipped one, then ends

#include "database/sqlite/SQLiteDatabase.h"
#include "app/ProfileUpdate.h"
#include "app/QNApplication.h"
#include "app/QNGuardedApplication.h"
#include "app/QNStopRequest.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--update-profile") == 0) {
        QCoreApplication tool(argc, argv);
        return ProfileUpdate::RunCommand(QString::fromLocal8Bit(argv[2]),
                                         argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    }

    QNGuardedApplication qt(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qncatalogue"));
    QCoreApplication::setOrganizationName(QStringLiteral("qncatalogue"));

    // Ctrl+C or a termination request ends the program the normal way (backup, settings
    // saved), also while a dialog or message box is open, before the main loop too.
    QNStopRequest::InstallSignalHandlers();
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &qt, [] { QNStopRequest::Poll(); });
    stopWatch.start(200);

    SQLiteDatabase database;
    // Searches read beside the window's writes.
    SQLiteDatabase::SetWriteAheadLog(true);
    int code = 1;
    {
        QNApplication app;
        if (app.InitInstance())
            code = QNStopRequest::Requested() ? 0 : qt.exec();
        app.ExitInstance();
    }
    return code;
}
