/*
 * Carries out the picture commands of the mode views on a given list of pictures: accept, delete,
 * import, take to the catalogue, slideshow and open in an editor or other program. Accept and
 * delete run through one loop that shows progress, stops at the first failure and keeps it until
 * the progress window is gone; pictures left over return to the tray. The import, slideshow,
 * editor and menu windows are reached through replaceable functions held in static slots, so a
 * command can run without its real window. The Edit image drop-down turns a menu id into one of
 * the open functions, which resolve the picture's file path before anything starts.
 */
#include "frame/QNModeViewCommands.h"

#include "model/exceptions/DebugSink.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "core/RemovalNote.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "model/records/Storage.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "commands/QNCommandIds.h"
#include "system/QNDiskSpace.h"
#include "controls/QNFrameInterface.h"
#include "editor/QNImageEditor.h"
#include "tray/QNImageTray.h"
#include "tray/QNImageTrayTarget.h"
#include "import/QNImportWizard.h"
#include "system/QNProcessLauncher.h"
#include "system/QNProgramChooser.h"
#include "controls/QNProgressWnd.h"
#include "browse/QNSlideshowWnd.h"
#include "system/QNPrompt.h"
#include "commands/QNWriteHold.h"
#include "system/QNUrlOpener.h"
#include "text/TextConversion.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QUrl>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// The entries count from 1, so RecentKey(1) gives "ExternalImageEditor1"; callers that hold an
// index from 0 must add 1.
std::string RecentKey(int n) { return "ExternalImageEditor" + std::to_string(n); }

// The import wizard over the main window; the wizard adds what it imports to the tray.
void RunImportWizard(QWidget* owner)
{
    QNImportWizard wizard(owner);
    wizard.exec();
}

// The slot is a static inside a function, so it is built at the first use and does not depend on
// the start-up order of other source files. Returning a reference lets SetImportRunner replace the
// content in place; the other slots work the same way.
QNModeViewCommands::ImportRunner& ImportRunnerSlot()
{
    static QNModeViewCommands::ImportRunner runner = RunImportWizard;
    return runner;
}

// The slideshow window with the four slideshow settings, modal over the view.
void RunSlideshowWindow(QWidget* owner, const std::vector<Image*>& images)
{
    QNSlideshowWnd::RunSelection(images, owner);
}

QNModeViewCommands::SlideshowRunner& SlideshowRunnerSlot()
{
    static QNModeViewCommands::SlideshowRunner runner = RunSlideshowWindow;
    return runner;
}

// The slot starts out filled with the real editor window, so HasEditorOpener is true until an
// empty function is put in.
QNModeViewCommands::EditorOpener& EditorOpenerSlot()
{
    static QNModeViewCommands::EditorOpener opener = [](Image* image) { QNImageEditor::Open(image); };
    return opener;
}

// A menu closed without a choice gives a null action, which becomes 0. RunEditImageChoice takes 0
// as nothing to do, so no menu item may carry 0 as its data.
int RunMenu(QMenu& menu, const QPoint& at)
{
    QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

// Unlike the other slots this one starts empty; ShowEditImageMenu then falls back to RunMenu.
QNModeViewCommands::MenuRunner& MenuRunnerSlot()
{
    static QNModeViewCommands::MenuRunner runner;
    return runner;
}

// ---- The image tray (the selection of the whole user interface)

// The tray reloads the picture once an outside program has saved it.
void TrayWatchFolder(Image* image)
{
    if (QNImageTray* tray = QNImageTray::Instance())
        tray->WatchImageFolder(image);
}

// Pictures a failed run did not get to go back into the tray so that it shows what is left.
void BackIntoTray(const std::vector<Image*>& images, std::size_t from)
{
    QNImageTrayTarget* tray = QNImageTrayTarget::Current();
    if (!tray)
        return;
    // Starts at from and does not touch the entries before it. After a delete run those point at
    // freed pictures, so a caller must pass an index past the last picture that was deleted.
    for (std::size_t i = from; i < images.size(); ++i)
        if (images[i] && images[i]->GetRecord())
            tray->AddImageWithThumbnail(images[i], i + 1 == images.size());
}

// A failure of a long picture run, caught where it happened and kept until the progress
// window is gone, so that the box is not shown over disabled windows.
class Failure {
public:
    void Catch(const QN::QNException& e)
    {
        // A copy is kept because the caught exception ends with its handler, while Show runs
        // later.
        m_qn.emplace(e);
    }
    // Only the text is taken over, as copying through the base class would lose the derived part
    // of the exception. The flag is set as well, so an exception with an empty text still counts
    // as a failure.
    void Catch(const std::exception& e) { m_what = e.what(); m_other = true; }
    void CatchUnknown() { m_other = true; }
    bool Happened() const { return m_qn.has_value() || m_other; }
    void Show(QWidget* owner) const
    {
        if (m_qn)
            QNPrompt::ReportException(owner, *m_qn);
        else if (m_other)
            QNPrompt::ReportUnexpected(owner, m_what.empty() ? nullptr : m_what.c_str());
    }

private:
    // At most one of the two kinds is filled in a run, since the loop stops at the first failure.
    // An unknown exception leaves m_what empty and sets m_other, and Show then reports it without
    // a text.
    std::optional<QN::QNException> m_qn;
    std::string m_what;
    bool m_other = false;
};

// Runs work on each picture in order under a progress window; stops at the first failure,
// which is returned. Sets done to the number of pictures processed. The run is not cancelled:
// a close of the progress window is refused until the last picture.
template <class Work>
Failure RunWithProgress(QWidget* owner, const char* titleKey, const char* textKey,
                        const std::vector<Image*>& images, std::size_t& done, Work work)
{
    // The progress window is local to this function and is gone once it returns. Callers therefore
    // show the returned failure afterwards and not from inside work.
    Failure failure;
    done = 0;
    const QString title = Label(titleKey);
    QNProgressWnd progress(owner, title);
    progress.SetCloseCancels(false);
    progress.BeginModal(title);
    progress.SetRange(0, static_cast<int>(images.size()), 1);
    progress.SetText(Label(textKey));
    for (Image* image : images) {
        try {
            // Each exception is caught here, so none from work leaves the loop. The QNException
            // handler stands first so that such a failure keeps its own form of report.
            work(image);
        } catch (const QN::QNException& e) {
            failure.Catch(e);
        } catch (const std::exception& e) {
            failure.Catch(e);
        } catch (...) {
            failure.CatchUnknown();
        }
        if (failure.Happened())
            break;
        // Counted after the failure check, so on a failure done is also the index of the picture
        // that failed: if the third of five fails, done is 2 and images[2] is that picture. A
        // picture that work passes over, such as a null one, counts as processed.
        ++done;
        progress.Step();
        // Lets the progress window handle its events between pictures; while work runs on one
        // picture nothing is pumped here.
        progress.PumpMessages();
    }
    return failure;
}

} // namespace

// ---- The image tray ------------------------------------------------------------------------

bool QNModeViewCommands::HasTray() { return QNImageTray::Instance() != nullptr; }

std::vector<Image*> QNModeViewCommands::SelectedImages()
{
    const QNImageTray* tray = QNImageTray::Instance();
    return tray ? tray->SelectedImages() : std::vector<Image*>();
}

Image* QNModeViewCommands::CurrentImage()
{
    const QNImageTray* tray = QNImageTray::Instance();
    return tray ? tray->CurrentImage() : nullptr;
}

void QNModeViewCommands::RemoveSelectedFromTray()
{
    if (QNImageTray* tray = QNImageTray::Instance())
        tray->RemoveSelected(true);
}

// ---- Accept and delete -----------------------------------------------------------------------

int QNModeViewCommands::AcceptImages(QWidget* owner, const std::vector<Image*>& images,
                                     const std::function<void()>& removeFromTray)
{
    // The entries leave the tray before the run starts. From here on the images list is the record
    // of what was selected, and BackIntoTray uses it to restore what a failure leaves over.
    if (removeFromTray)
        removeFromTray();
    std::size_t done = 0;
    Image* failed = nullptr;
    int oldStatus = 0;
    const Failure failure =
        RunWithProgress(owner, "UIViewProcessing", "UIViewProcessingImages", images, done, [&](Image* image) {
            if (!image)
                return;
            ImageRecord* record = image->GetRecord();
            if (!record)
                return;
            // Set just before the status changes and cleared after the save, so that it is
            // non-null after the run only if this picture may hold a status that was not saved.
            // The old status is then put back in memory.
            failed = image;
            oldStatus = record->GetStatusLabel();
            record->SetStatusLabel(1);
            image->Save();
            failed = nullptr;
        });
    if (failure.Happened()) {
        // The picture that failed keeps the status the catalogue still has for it.
        if (failed && failed->GetRecord())
            failed->GetRecord()->SetStatusLabel(oldStatus);
        BackIntoTray(images, done);
        failure.Show(owner);
    }
    return static_cast<int>(done);
}

int QNModeViewCommands::DeleteImages(QWidget* owner, const std::vector<Image*>& images,
                                     const std::function<void()>& removeFromTray)
{
    if (images.empty())
        return 0;
    const QString question = LabelFormatter::Format(Label("UIViewImagesConfirmDelete"),
                                                    {QString::number(images.size())});
    if (QNPrompt::Show({owner, QMessageBox::Warning, QString(), question, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No}) != QMessageBox::Yes)
        return 0;

    // Stays false when every picture lies in the repository, because the question is then not
    // asked. One answer covers the whole run: the loop stops at the first picture whose storage is
    // not a repository.
    bool deleteFiles = false;
    for (Image* image : images) {
        Storage* storage = image ? image->GetStorage() : nullptr;
        if (storage && !storage->IsRepository()) {
            deleteFiles = QNPrompt::AskYesNo(owner, Label("UIViewImagesConfirmDeleteOverspilled"),
                                             Label("UIDialogConfirmation"));
            break;
        }
    }

    // Done after both questions, so that answering No to the first leaves the tray as it was.
    if (removeFromTray)
        removeFromTray();
    // Deleting a picture frees it: nothing in the tray (a hidden entry, the folder watcher) may
    // keep pointing at it. One pass for all (one by one, each would walk the whole tray).
    if (QNImageTray* tray = QNImageTray::Instance())
        tray->ForgetImages(images);
    std::size_t done = 0;
    // Set while the catalogue removes a picture: a removal that is refused leaves the picture
    // whole (its rows, files and object stay).
    Image* refused = nullptr;
    const Failure failure =
        RunWithProgress(owner, "UIViewDeleting", "UIViewDeletingImages", images, done, [&](Image* image) {
            if (!image)
                return;
            // The id is read while the picture still exists; DeleteImage takes the id and frees
            // the object, so image must not be used after that call.
            const long id = image->GetImageId();
            QNImageTray::StopWatchingImage(image);
            refused = image;
            ImageManager::Instance().DeleteImage(id, deleteFiles);
            refused = nullptr;
        });
    if (failure.Happened()) {
        // A refused picture goes back with those not reached; one that failed before the
        // catalogue was asked may be half forgotten and stays out.
        const bool whole = refused && done < images.size() && images[done] == refused;
        // With five pictures and a failure at the third, done is 2. If the catalogue refused it,
        // entries 2 to 4 go back; if it failed earlier, entries 3 and 4 do. Entries 0 and 1 are
        // already freed and are not read in either case.
        BackIntoTray(images, whole ? done : done + 1);
        failure.Show(owner);
    }
    // The entries are gone; a file that stayed (a read-only folder) is named with the reason.
    const std::vector<std::pair<std::string, std::string>> stayed = RemovalNote::TakeFailures();
    // Looked at after a failed run too, since pictures deleted before the failure can also have
    // left files behind.
    if (!stayed.empty()) {
        QStringList lines;
        for (const auto& [file, reason] : stayed)
            lines << QString::fromStdString(file) + QStringLiteral(": ") + QString::fromStdString(reason);
        QNPrompt::Warning(owner, LabelFormatter::Format(Label("UIViewDeleteFilesNotRemoved"),
                                                        {lines.join(QStringLiteral("\n"))}));
    }
    return static_cast<int>(done);
}

// ---- Import ----------------------------------------------------------------------------------

bool QNModeViewCommands::ConfirmDiskSpace(QWidget* owner)
{
    const std::string repository =
        ToAnsiString(ToWideString(XercesConfigurationFile::Instance().GetString("RepositoryPath")));
    const std::optional<std::uint64_t> available = QNDiskSpace::AvailableBytes(repository);
    // Exactly 104857600 bytes free goes on without a question; one byte less asks. An unknown
    // amount also goes on, so that a volume that can't be queried does not block the import.
    if (!available || *available >= LowDiskThreshold)
        return true;
    return QNPrompt::AskYesNo(owner, Label("UIDialogImportLowDiskSpace"), Label("UIDialogConfirmation"),
                              QMessageBox::Question);
}

bool QNModeViewCommands::Import(QWidget* owner)
{
    if (!HasImportRunner())
        return false;
    if (!ConfirmDiskSpace(owner))
        return false;
    // The wizard gets the top-level window as its owner rather than the view. The same window is
    // brought to the front again once the wizard has closed; without an owner that step is left
    // out.
    QWidget* window = owner ? owner->window() : nullptr;
    ImportRunnerSlot()(window);
    if (window) {
        window->activateWindow();
        window->raise();
    }
    return true;
}

QNModeViewCommands::ImportRunner QNModeViewCommands::SetImportRunner(ImportRunner runner)
{
    // The old runner is returned so that the caller can put it back later. A moved-from function
    // has no defined content, so the slot must be assigned at once, as the next line does.
    ImportRunner previous = std::move(ImportRunnerSlot());
    ImportRunnerSlot() = std::move(runner);
    return previous;
}

bool QNModeViewCommands::HasImportRunner() { return static_cast<bool>(ImportRunnerSlot()); }

// ---- Catalogue -------------------------------------------------------------------------------

void QNModeViewCommands::CollectionToCatalogue(QNFrameInterface* frame, const std::vector<Image*>& images)
{
    std::vector<long> ids;
    ids.reserve(images.size());
    for (Image* image : images)
        if (image)
            ids.push_back(image->GetImageId());
    ImageManager& manager = ImageManager::Instance();
    // Cleared first so that the selection replaces the earlier working list instead of adding to
    // it. The mode switch comes last, when the list is complete; the frame deletes the old view at
    // a switch, so nothing of that view may be used afterwards.
    manager.ClearCatalogueIds();
    manager.AddCatalogueIds(ids);
    if (frame)
        frame->SetMode(3);
}

// ---- Slideshow -------------------------------------------------------------------------------

QNModeViewCommands::SlideshowRunner QNModeViewCommands::SetSlideshowRunner(SlideshowRunner runner)
{
    SlideshowRunner previous = std::move(SlideshowRunnerSlot());
    SlideshowRunnerSlot() = std::move(runner);
    return previous;
}

bool QNModeViewCommands::HasSlideshowRunner() { return static_cast<bool>(SlideshowRunnerSlot()); }

bool QNModeViewCommands::Slideshow(QWidget* owner, const std::vector<Image*>& images)
{
    // An empty selection opens no window and gives false, the same result as having no runner.
    if (!HasSlideshowRunner() || images.empty())
        return false;
    SlideshowRunnerSlot()(owner, images);
    return true;
}

// ---- Edit image ------------------------------------------------------------------------------

QNModeViewCommands::EditorOpener QNModeViewCommands::SetEditorOpener(EditorOpener opener)
{
    EditorOpener previous = std::move(EditorOpenerSlot());
    EditorOpenerSlot() = std::move(opener);
    return previous;
}

bool QNModeViewCommands::HasEditorOpener() { return static_cast<bool>(EditorOpenerSlot()); }

std::vector<QNModeViewCommands::RecentProgram> QNModeViewCommands::RecentPrograms()
{
    std::vector<RecentProgram> programs;
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    for (int n = 1; n <= RecentProgramCount; ++n) {
        const QString path = ToWideStringAnsi(config.GetString(RecentKey(n)));
        // Empty entries are skipped, so a position in the result can differ from the number in the
        // key: with only entries 1 and 3 stored, entry 3 comes second and gets menu id 2.
        if (!path.isEmpty())
            programs.push_back({QFileInfo(path).fileName(), path});
    }
    return programs;
}

void QNModeViewCommands::AddRecentProgram(const QString& path)
{
    std::vector<RecentProgram> programs = RecentPrograms();
    // Makes room by dropping from the front, where the oldest is. With five stored, the range up
    // to end minus 4 is one entry, so four stay and the new one becomes the fifth.
    if (programs.size() >= static_cast<std::size_t>(RecentProgramCount))
        programs.erase(programs.begin(), programs.end() - (RecentProgramCount - 1));
    programs.push_back({QFileInfo(path).fileName(), path});
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    for (int n = 1; n <= RecentProgramCount; ++n) {
        const std::size_t i = static_cast<std::size_t>(n - 1);
        // All five keys are written, the unused ones as empty text. Two stored programs plus a new
        // one fill entries 1 to 3 and clear 4 and 5, which also closes gaps and removes stale
        // entries.
        config.SetString(RecentKey(n), i < programs.size() ? ToAnsiString(programs[i].path) : std::string());
    }
}

QString QNModeViewCommands::AbsoluteImagePath(Image* image)
{
    if (!image)
        return QString();
    const QString path = ToWideStringAnsi(ImageFilePath(image, true));
    if (path.isEmpty())
        return QString();
    // A relative path is resolved against the current directory and an absolute one is kept.
    // Cleaning removes "." and ".." parts, because another program may run in a different
    // directory.
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

bool QNModeViewCommands::OpenInDefaultProgram(Image* image, bool tellFailure)
{
    const QString path = AbsoluteImagePath(image);
    if (path.isEmpty())
        return false;
    // Watching begins before the program starts, so that a quick save is not missed.
    TrayWatchFolder(image);
    // Building the URL from a local file escapes characters such as # and %, which would otherwise
    // be read as URL syntax.
    if (QNUrlOpener::Open(QUrl::fromLocalFile(path)))
        return true;
    if (tellFailure)
        QNPrompt::Error(nullptr, LabelFormatter::Format(Label("UIDialogDefaultProgramNotStarted"),
                                                        {QDir::toNativeSeparators(path)}));
    return false;
}

bool QNModeViewCommands::OpenInProgram(const QString& program, Image* image, bool tellFailure)
{
    const QString path = AbsoluteImagePath(image);
    if (path.isEmpty() || program.isEmpty())
        return false;
    TrayWatchFolder(image);
    // The path is the program's one argument as it stands: blanks and quotes in it reach the
    // program unchanged, and nothing in it is read as a command.
    QString reason;
    if (QNProcessLauncher::StartDetached(program, {path}, &reason))
        return true;
    if (tellFailure)
        QNPrompt::Error(nullptr, LabelFormatter::Format(Label("UIDialogProgramNotStarted"),
                                                        {QDir::toNativeSeparators(program), reason}));
    return false;
}

bool QNModeViewCommands::BrowseForExternalEditor(QWidget* parent, Image* image)
{
    const QString program = QNProgramChooser::Choose(parent, Label("UIDialogExcutableFiles"));
    if (program.isEmpty())
        return false;
    // The result of the start is not looked at: the program joins the recent list even if it could
    // not be started. Without a picture, choosing a program just adds it to the list.
    if (image)
        OpenInProgram(program, image, true);
    AddRecentProgram(program);
    return true;
}

bool QNModeViewCommands::OpenInEditor(Image* image)
{
    if (!HasEditorOpener() || !image)
        return false;
    // Resolving the path here can bring up the search for a missing file, and a picture that still
    // has none does not reach the editor.
    if (AbsoluteImagePath(image).isEmpty())
        return false;
    EditorOpenerSlot()(image);
    return true;
}

QMenu* QNModeViewCommands::BuildEditImageMenu(const std::vector<RecentProgram>& programs, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* internal = menu->addAction(Label("UIToolbarEditImageInternal"));
    internal->setData(QNCommand::EditInternal);
    internal->setEnabled(HasEditorOpener());
    // While the catalogue's writes are held the editor opens read-only and says why; what
    // another program changed could not reach the catalogue, so those are off (the status bar
    // says why).
    const bool writable = !QNWriteHold::IsHeld();
    // Every entry but the internal editor goes through this helper, so one flag switches them all
    // off together.
    auto other = [menu, writable](const QString& text, int id) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        action->setEnabled(writable);
    };
    other(Label("UIToolbarEditImageDefault"), QNCommand::EditDefaultProgram);
    if (!programs.empty()) {
        menu->addSeparator();
        // The ids of the recent programs start at 1, since 0 means no choice. RunEditImageChoice
        // turns them back into an index by subtracting 1, so the menu must list the programs in
        // the order RecentPrograms gives.
        int id = 1;
        for (const RecentProgram& program : programs)
            other(program.name, id++);
    }
    menu->addSeparator();
    other(Label("UIToolbarEditImageBrowse"), QNCommand::EditBrowseProgram);
    return menu;
}

void QNModeViewCommands::RunEditImageChoice(int choice, Image* image)
{
    if (!image || choice == 0)
        return;
    // Checked again although the menu disables these entries: their state was fixed when the menu
    // was built, and a choice can also come from another caller.
    if (choice != QNCommand::EditInternal && QNWriteHold::RefuseIfHeld(nullptr))
        return;
    if (choice == QNCommand::EditInternal) {
        OpenInEditor(image);
    } else if (choice == QNCommand::EditDefaultProgram) {
        OpenInDefaultProgram(image, true);
    } else if (choice == QNCommand::EditBrowseProgram) {
        BrowseForExternalEditor(nullptr, image);
    } else {
        const std::vector<RecentProgram> programs = RecentPrograms();
        // The list is read anew and the id is checked against its present length. With three
        // programs, choice 2 opens programs[1] and choice 4 does nothing.
        if (choice >= 1 && choice <= static_cast<int>(programs.size()))
            OpenInProgram(programs[static_cast<std::size_t>(choice - 1)].path, image, true);
    }
}

void QNModeViewCommands::ShowEditImageMenu(QWidget* window, QNFrameInterface* frame)
{
    if (!HasTray())
        return;
    // The picture is taken before the menu opens, so the choice applies to the one that was
    // current when the button was pressed.
    Image* image = CurrentImage();
    if (!image)
        return;
    std::unique_ptr<QMenu> menu(BuildEditImageMenu(RecentPrograms(), window));
    QPoint at = QCursor::pos();
    if (frame) {
        const QRect button = frame->ToolbarButtonScreenRect(QNCommand::EditImage);
        // QRect's bottom is the last row inside the button, so one pixel is added to start below
        // it: a button at y 10 with height 20 has its bottom at 29 and the menu opens at 30.
        if (!button.isEmpty())
            at = button.bottomLeft() + QPoint(0, 1);
    }
    const MenuRunner& runner = MenuRunnerSlot();
    const int choice = runner ? runner(*menu, at) : RunMenu(*menu, at);
    // The menu is destroyed before the choice runs, as that may open further windows; the id has
    // already been copied out of it.
    menu.reset();
    RunEditImageChoice(choice, image);
}

QNModeViewCommands::MenuRunner QNModeViewCommands::SetMenuRunner(MenuRunner runner)
{
    MenuRunner previous = std::move(MenuRunnerSlot());
    MenuRunnerSlot() = std::move(runner);
    return previous;
}
