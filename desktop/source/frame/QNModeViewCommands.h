#ifndef QN_UI_QNMODEVIEWCOMMANDS_H
#define QN_UI_QNMODEVIEWCOMMANDS_H

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace QN {
class Image;
}
using QN::Image;

class QMenu;
class QNFrameInterface;
class QWidget;

// The picture commands that the mode views share: accept into the catalogue, delete, take the
// selection into catalogue mode, slideshow, edit image with its drop-down (internal editor,
// default program, the recent external programs, browse for a program), import with the
// low-disk question. They act on the image tray's selection at the moment they run.
//
// The mode views wire the commands into their command maps (QNModeView's Wire functions);
// the commands reach the view's handlers (QNModeView::OnDelete and the others), which take
// the tray's selection and call the functions here; the view's drop-down calls
// ShowEditImageMenu with its window and frame. Nothing here knows the views or the frame
// beyond the frame interface.
//
// The work behind each command is a function of its own that takes the pictures, so that it
// can run without a tray. No exception leaves Accept or Delete: a failure ends the run, is
// shown, and the pictures the run did not get to come back into the tray.
class QNModeViewCommands {
public:
    // Below this many bytes free on the repository's volume, Import asks first (100 MiB).
    static constexpr std::uint64_t LowDiskThreshold = 104857600;
    // "ExternalImageEditor1" to "ExternalImageEditor5": entry 1 is the oldest.
    static constexpr int RecentProgramCount = 5;

    struct RecentProgram {
        QString name;  // the file name of the program
        QString path;  // its full path
    };

    // ---- The image tray
    // A tray exists; its selected pictures in tray order; its current picture (null when
    // none); the selected entries taken out with redraw. Nothing without a tray.
    static bool HasTray();
    static std::vector<Image*> SelectedImages();
    static Image* CurrentImage();
    static void RemoveSelectedFromTray();

    // ---- Accept and delete (the pictures in the order given)
    // Takes the pictures out of the tray (removeFromTray), then gives each status 1 and saves
    // it under a progress window. Returns how many were accepted. A failure ends the run: the
    // failing picture keeps its old status, it and the rest go back into the tray, and the
    // failure is shown.
    static int AcceptImages(QWidget* owner, const std::vector<Image*>& images,
                            const std::function<void()>& removeFromTray);
    // Asks "UIViewImagesConfirmDelete" (No is the default); anything but Yes: nothing, 0.
    // At the first picture outside the repository asks once whether the files there go too.
    // Then takes the pictures out of the tray and deletes each under a progress window.
    // Returns how many were deleted; a failure ends the run as for Accept.
    static int DeleteImages(QWidget* owner, const std::vector<Image*>& images,
                            const std::function<void()>& removeFromTray);

    // ---- Import
    // The room left on the volume of "RepositoryPath": below LowDiskThreshold the user is
    // asked ("UIDialogImportLowDiskSpace"); true to go on. A failed query asks nothing.
    static bool ConfirmDiskSpace(QWidget* owner);
    // ConfirmDiskSpace, then the import window. False when the user stopped or there is no
    // import window to run.
    static bool Import(QWidget* owner);
    // What runs the import window: the import wizard, modal over the main window. Tests put
    // their own in its place; empty: none (the command is disabled).
    using ImportRunner = std::function<void(QWidget* owner)>;
    static ImportRunner SetImportRunner(ImportRunner runner);
    static bool HasImportRunner();

    // ---- Catalogue
    // The pictures' ids become the catalogue working list (in order), then mode 3.
    static void CollectionToCatalogue(QNFrameInterface* frame, const std::vector<Image*>& images);

    // ---- Slideshow
    // The slideshow window over the pictures with the four slideshow settings, modal over
    // owner. Tests put their own runner in its place; empty: none (the command is disabled).
    using SlideshowRunner = std::function<void(QWidget* owner, const std::vector<Image*>& images)>;
    static SlideshowRunner SetSlideshowRunner(SlideshowRunner runner);
    static bool HasSlideshowRunner();
    static bool Slideshow(QWidget* owner, const std::vector<Image*>& images);

    // ---- Edit image
    // The image editor window for a picture, registered by the editor's code once it exists.
    // While none is registered the drop-down's internal-editor entry is disabled and the Edit
    // image command opens the drop-down, so that the other programs stay within reach.
    using EditorOpener = std::function<void(Image* image)>;
    static EditorOpener SetEditorOpener(EditorOpener opener);
    static bool HasEditorOpener();

    // The recent programs: the non-empty entries 1 to 5 in number order.
    static std::vector<RecentProgram> RecentPrograms();
    // Appends the program as the newest entry (the oldest goes when five are stored) and
    // writes the list back from entry 1 on; a program already listed is listed again.
    static void AddRecentProgram(const QString& path);

    // The picture's file as an absolute path (a missing file on an overspill volume may be
    // looked for by the user); empty when there is none.
    static QString AbsoluteImagePath(Image* image);
    // The picture in the desktop's default program, or in that program with the picture's
    // path as its one argument. The tray watches the picture's folder first. False when the
    // picture has no file or nothing could be started; with tellFailure a program that could
    // not be started is told to the user in a message box (a picture without file is not).
    static bool OpenInDefaultProgram(Image* image, bool tellFailure = false);
    static bool OpenInProgram(const QString& program, Image* image, bool tellFailure = false);
    // Asks for a program; on OK opens the picture in it (when the picture has a file) and
    // adds the program to the recent list either way. False on cancel.
    static bool BrowseForExternalEditor(QWidget* parent, Image* image);
    // The internal editor for the picture; false when there is none or no file.
    static bool OpenInEditor(Image* image);

    // The drop-down of the Edit image button: 803 internal editor, 804 default program, the
    // recent programs as 1 upwards, 805 browse. The caller owns the menu.
    static QMenu* BuildEditImageMenu(const std::vector<RecentProgram>& programs, QWidget* parent);
    // What a choice of that menu does for the picture (0: nothing).
    static void RunEditImageChoice(int choice, Image* image);
    // The drop-down for the tray's current picture over the window, at the bottom-left corner
    // of the frame's button 1317 (at the mouse without a frame or button).
    static void ShowEditImageMenu(QWidget* window, QNFrameInterface* frame);

    // Shows a menu at a point and returns the id (QAction data) of the item chosen, 0 for
    // none. Tests install their own to choose.
    using MenuRunner = std::function<int(QMenu& menu, const QPoint& at)>;
    static MenuRunner SetMenuRunner(MenuRunner runner);
};

#endif
