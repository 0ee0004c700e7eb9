#include "app/QNOpenedFiles.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "text/LabelFormatter.h"
#include "system/QNPrompt.h"
#include "commands/QNWriteHold.h"
#include "xml/XercesLabelFile.h"
#include "frame/QNMainFrame.h"
#include "import/QNImportEngine.h"
#include "import/QNImportFilesPage.h"
#include "text/LabelFormatter.h"
#include "xml/XercesLabelFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <exception>

namespace {

// The mode that shows new pictures (the one the import command switches to).
constexpr int CheckMode = 2;

} // namespace

QNOpenedFiles::QNOpenedFiles(QNMainFrame* frame, QObject* parent)
    : QNOpenedFiles([window = QPointer<QNMainFrame>(frame)] { return window.data(); }, parent)
{
}

QNOpenedFiles::QNOpenedFiles(FrameSource currentFrame, QObject* parent)
    : QObject(parent), m_currentFrame(std::move(currentFrame))
{
    // What waited for the check is imported once it has passed.
    connect(&QNWriteHold::Instance(), &QNWriteHold::Changed, this, [this](bool held) {
        if (!held && !m_pending.isEmpty())
            Schedule(0);
    });
}

QNMainFrame* QNOpenedFiles::Frame() const { return m_currentFrame ? m_currentFrame() : nullptr; }

void QNOpenedFiles::TellWaiting()
{
    QNMainFrame* frame = Frame();
    if (!frame)
        return;
    // Said after the hold's own words (the check or the look that runs, or why the catalogue
    // could not be checked), which name the reason: this names no reason of its own.
    QString waiting;
    const bool one = m_pending.size() == 1;
    try {
        waiting = one ? LabelText(XercesLabelFile::Instance().GetLabel("UIStatusOpenedFileWaits"))
                      : LabelFormatter::Format(LabelText(XercesLabelFile::Instance().GetLabel("UIStatusOpenedFilesWait")),
                                               {QString::number(m_pending.size())});
    } catch (const QNException&) {
        waiting = one ? QStringLiteral("One picture to import waits: it is imported as soon as changes can be made.")
                      : QStringLiteral("%1 pictures to import wait: they are imported as soon as changes can be made.")
                            .arg(m_pending.size());
    }
    QString status = frame->StatusText();
    if (!m_toldWaiting.isEmpty() && status.endsWith(m_toldWaiting))
        status.chop(m_toldWaiting.size());
    m_toldWaiting = (status.isEmpty() ? QString() : QStringLiteral(" ")) + waiting;
    frame->SetStatusText(status + m_toldWaiting);
}

void QNOpenedFiles::Open(const QStringList& files)
{
    if (m_ended) {
        // Too late for this run: said where the start that handed them over cannot see it.
        if (!files.isEmpty())
            QN::DebugOutput("Not imported, the program is ending: " +
                            files.join(QStringLiteral(", ")).toStdString());
        return;
    }
    for (const QString& file : files)
        if (!m_pending.contains(file))
            m_pending << file;
    if (QNMainFrame* frame = Frame()) {
        if (frame->isMinimized())
            frame->showNormal();
        frame->raise();
        frame->activateWindow();
    }
    if (!m_pending.isEmpty())
        Schedule(0);
}

void QNOpenedFiles::Schedule(int delayMs)
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(delayMs, this, [this] {
        m_scheduled = false;
        Process();
    });
}

void QNOpenedFiles::Process()
{
    // Without a window (a recovery builds the next one) the files wait for it.
    QNMainFrame* frame = Frame();
    if (m_ended || m_pending.isEmpty())
        return;
    if (!frame) {
        Schedule(RetryMs);
        return;
    }
    // While the catalogue is checked nothing can be imported: the files wait for the check
    // (the hold's end schedules them), and the status bar says so.
    if (QNWriteHold::IsHeld()) {
        TellWaiting();
        return;
    }
    // Not on top of a dialog (the first-run wizard, a question, another import): later.
    if (m_importing || QApplication::activeModalWidget()) {
        Schedule(RetryMs);
        return;
    }
    if (frame->CurrentMode() != CheckMode) {
        // The switch is posted: the import follows it.
        frame->SetMode(CheckMode);
        QTimer::singleShot(0, this, [this] { RunImport(); });
        return;
    }
    RunImport();
}

void QNOpenedFiles::RunImport()
{
    QNMainFrame* frame = Frame();
    if (m_ended || m_pending.isEmpty())
        return;
    if (!frame) {
        Schedule(RetryMs);
        return;
    }
    if (QNWriteHold::IsHeld()) {
        TellWaiting();
        return;
    }
    if (m_importing || QApplication::activeModalWidget()) {
        Schedule(RetryMs);
        return;
    }
    // A folder brings what the import wizard's Add folder would: its pictures at all levels.
    QStringList files;
    QStringList emptyFolders;
    for (const QString& path : m_pending) {
        if (QFileInfo(path).isDir()) {
            const QStringList below = QNImportFilesPage::FilesOfFolder(path);
            if (below.isEmpty())
                emptyFolders << path;
            files << below;
        } else {
            files << path;
        }
    }
    m_pending.clear();
    m_importing = true;
    try {
        if (!emptyFolders.isEmpty())
            QNPrompt::Information(
                frame, LabelFormatter::Format(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogOpenedFolderEmpty")),
                                                       {emptyFolders.join(QStringLiteral("\n"))}));
        if (!files.isEmpty()) {
            // The engine shows its progress and names every file that failed.
            QNImportEngine engine(frame);
            engine.RunFileImport(files);
        }
    } catch (const QNException& e) {
        QNPrompt::ReportException(Frame(), e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(Frame(), e.what());
    }
    m_importing = false;
    // What arrived meanwhile.
    if (!m_pending.isEmpty())
        Schedule(0);
}

void QNOpenedFiles::TellLeftOver()
{
    m_ended = true;
    if (m_pending.isEmpty())
        return;
    const QString files = m_pending.join(QStringLiteral("\n"));
    m_pending.clear();
    QN::DebugOutput("Not imported before the end of the run: " + files.toStdString());
    QString text;
    try {
        text = LabelFormatter::Format(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogOpenedFilesLeft")),
                                      {files});
    } catch (const QNException&) {
        text = QStringLiteral("These pictures were handed to the program but not imported before it ended; open "
                              "them again to import them:\n\n%1")
                   .arg(files);
    }
    QNPrompt::Warning(Frame(), text);
}
