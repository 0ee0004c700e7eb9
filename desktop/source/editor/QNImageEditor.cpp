/*
 * Runs the picture editor window: a canvas with menu, toolbar and status bar whose actions go
 * through one dispatcher to the handlers bound in RegisterCommands. Open shows the window at its
 * stored place, a worker reads the picture into the canvas, and the main window stays hidden until
 * the editor closes or is destroyed. A change first pushes a copy of the picture onto the undo
 * history and then alters the canvas's bitmap in place; a successful save or revert empties that
 * history. Saving writes beside the picture's file and keeps the catalogue entry matched to
 * whichever file ends up in place.
 */
#include "editor/QNImageEditor.h"

#include "model/exceptions/DebugSink.h"
#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "model/records/Storage.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "imaging/FileFormatCodes.h"
#include "picture/ImageFileInfo.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/ImageOperations.h"
#include "picture/QNImagingException.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "files/PictureFileHashes.h"
#include "files/QNLeftoverJournal.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "commands/QNCommandDispatcher.h"
#include "editor/QNEditorCanvas.h"
#include "controls/QNFrameInterface.h"
#include "commands/QNFrameLayout.h"
#include "editor/QNGammaDialog.h"
#include "tray/QNImageTray.h"
#include "system/QNPrompt.h"
#include "commands/QNWriteHold.h"
#include "system/QNMainWindow.h"
#include "system/QNScreenPlacement.h"
#include "editor/QNRotateDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using Editor = QNImageEditor;

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// The wait cursor for as long as the object lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copy of this
    // object would take off a cursor that some other code had set.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Ends the progress bracket of the canvas however the operation ends.
class ProcessingScope {
public:
    explicit ProcessingScope(QNEditorCanvas* canvas) : m_canvas(canvas) { m_canvas->BeginProcessing(); }
    ~ProcessingScope() { m_canvas->EndProcessing(); }
    // A copy would end the same bracket twice, closing the progress window while the operation
    // still runs.
    ProcessingScope(const ProcessingScope&) = delete;
    ProcessingScope& operator=(const ProcessingScope&) = delete;

private:
    QNEditorCanvas* m_canvas;
};

// One row of a menu table. For a separator the id and the keys are not read.
struct MenuItem {
    const char* label;  // null: a separator
    int id;
    QList<QKeySequence> keys;
};

struct MenuPopup {
    const char* label;
    std::vector<MenuItem> items;
};

// The menu bar as data, built on the first call and kept until the program ends. BuildMenu walks
// it from top to bottom, so the order here is the order on screen; an id added here also needs its
// handler in RegisterCommands.
const std::vector<MenuPopup>& MenuPopups()
{
    static const std::vector<MenuPopup> popups = {
        {"MenuFile",
         {{"MenuFileSave", Editor::CommandSave, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
          {"MenuFileRevert", Editor::CommandRevert, {}},
          {nullptr, 0, {}},
          {"MenuFileClose", Editor::CommandClose, {QKeySequence(Qt::CTRL | Qt::Key_W)}}}},
        {"MenuEdit",
         {{"MenuEditUndo", Editor::CommandUndo,
           {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}}}},
        {"MenuView",
         {{"MenuViewFitToWindow", Editor::CommandFitToWindow, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}},
          {"MenuViewActualSize", Editor::CommandActualSize, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}},
          {nullptr, 0, {}},
          {"MenuViewZoomIn", Editor::CommandZoomIn, {}},
          {"MenuViewZoomOut", Editor::CommandZoomOut, {}}}},
        {"MenuTools",
         {{"MenuToolsPan", Editor::CommandPan, {QKeySequence(Qt::CTRL | Qt::Key_P)}},
          {"MenuToolsBorder", Editor::CommandBorder, {QKeySequence(Qt::CTRL | Qt::Key_B)}},
          {"MenuToolsMagGlass", Editor::CommandMagGlass, {QKeySequence(Qt::CTRL | Qt::Key_M)}}}},
        {"MenuImage",
         {{"MenuImageEqualize", Editor::CommandEqualize, {QKeySequence(Qt::CTRL | Qt::Key_E)}},
          {"MenuImageGammaCorrection", Editor::CommandGamma, {QKeySequence(Qt::CTRL | Qt::Key_G)}},
          {nullptr, 0, {}},
          {"MenuImageTrim", Editor::CommandTrim, {QKeySequence(Qt::CTRL | Qt::Key_T)}},
          {"MenuImageRotate", Editor::CommandRotate, {QKeySequence(Qt::CTRL | Qt::Key_R)}},
          {nullptr, 0, {}},
          {"MenuImageRotateCCW", Editor::CommandRotateCCW, {}},
          {"MenuImageRotateCW", Editor::CommandRotateCW, {}},
          {nullptr, 0, {}},
          {"MenuImageFlipHorizontally", Editor::CommandFlipHorizontally, {}},
          {"MenuImageFlipVertically", Editor::CommandFlipVertically, {}}}},
    };
    return popups;
}

struct ToolbarButton {
    int id;            // 0: a separator
    const char* text;  // null: an image alone
};

// The toolbar from left to right. Its ids repeat those of the menu table, so a button and its menu
// entry share one handler and one state rule.
const std::vector<ToolbarButton>& ToolbarButtons()
{
    static const std::vector<ToolbarButton> buttons = {
        {Editor::CommandSave, nullptr},
        {Editor::CommandUndo, nullptr},
        {0, nullptr},
        {Editor::CommandPan, "UIToolbarDrag"},
        {Editor::CommandBorder, "UIToolbarBorder"},
        {Editor::CommandMagGlass, "UIToolbarZoom"},
        {0, nullptr},
        {Editor::CommandEqualize, "UIToolbarBalance"},
        {Editor::CommandGamma, "UIToolbarBrightness"},
        {0, nullptr},
        {Editor::CommandTrim, "UIToolbarTrim"},
        {Editor::CommandRotate, "UIToolbarFreeRotate"},
        {Editor::CommandRotateCCW, "UIToolbarRotateLeft"},
        {Editor::CommandRotateCW, "UIToolbarRotateRight"},
    };
    return buttons;
}

// A curved arrow around the middle of a 16 x 16 picture: span degrees from the top, clockwise
// or not, with its head at the end.
void DrawTurnArrow(QPainter& p, bool clockwise, int span)
{
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. The top is
    // therefore 90 * 16, and a clockwise span has to be negative: 90 degrees clockwise becomes
    // -1440.
    const double sign = clockwise ? -1.0 : 1.0;
    p.drawArc(QRectF(3.5, 3.5, 9, 9), 90 * 16, static_cast<int>(sign * span * 16));
    // The end of the arc in radians, then as a point on the circle of radius 4.5 around (8, 8);
    // the sine is subtracted because y grows downward. A clockwise span of 90 ends at angle 0,
    // which puts the tip at (12.5, 8).
    const double end = (90.0 + sign * span) * 3.14159265358979 / 180.0;
    const QPointF tip(8 + 4.5 * std::cos(end), 8 - 4.5 * std::sin(end));
    // The direction of travel at the end of the arc, and across it.
    const QPointF along(-sign * std::sin(end), -sign * std::cos(end));
    // In the same example along is (0, 1), straight down, and across is (1, 0), so the head gets
    // the corners (12.5, 11), (15, 8) and (10, 8).
    const QPointF across(along.y(), -along.x());
    QPainterPath head;
    head.moveTo(tip + along * 3.0);
    head.lineTo(tip + across * 2.5);
    head.lineTo(tip - across * 2.5);
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
}

// The toolbar's pictures, drawn for the editor.
QIcon ButtonImage(int id)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined pixels, so it is cleared before anything is drawn; what the
    // cases below leave uncovered lets the toolbar show through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    p.setPen(QPen(ink, 1.2));
    switch (id) {
    case Editor::CommandSave:
        p.fillRect(QRectF(2, 2, 12, 12), QColor(60, 90, 160));
        p.fillRect(QRectF(4, 2, 8, 5), Qt::white);
        p.fillRect(QRectF(5, 10, 6, 4), QColor(200, 200, 200));
        break;
    case Editor::CommandUndo:
        p.setPen(QPen(QColor(30, 110, 30), 1.6));
        DrawTurnArrow(p, false, 200);
        break;
    case Editor::CommandPan:
        p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        for (const QPointF& tip : {QPointF(8, 1.5), QPointF(8, 14.5), QPointF(1.5, 8), QPointF(14.5, 8)}) {
            // Each tip lies 6.5 from the middle, so toward has length 1 and the head becomes 3
            // long and 5 wide. For the tip (8, 1.5) toward is (0, 1), and the other two corners
            // are (10.5, 4.5) and (5.5, 4.5).
            const QPointF toward = (QPointF(8, 8) - tip) / 6.5;
            const QPointF side(toward.y(), -toward.x());
            QPainterPath head;
            head.moveTo(tip);
            head.lineTo(tip + toward * 3 + side * 2.5);
            head.lineTo(tip + toward * 3 - side * 2.5);
            head.closeSubpath();
            p.fillPath(head, ink);
        }
        break;
    case Editor::CommandBorder:
        p.setPen(QPen(ink, 1, Qt::DotLine));
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        break;
    case Editor::CommandMagGlass:
        p.setPen(QPen(ink, 1.4));
        p.setBrush(QColor(200, 225, 255));
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.setPen(QPen(ink, 2.4));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        break;
    case Editor::CommandEqualize:
        for (int i = 0; i < 4; ++i) {
            // Four bars standing on y = 15, with heights 3, 6, 9 and 12 and left edges 2, 5.5, 9
            // and 12.5; their greys run from 60 up to 180.
            const int h = 3 + i * 3;
            p.fillRect(QRectF(2 + i * 3.5, 15 - h, 2.5, h), QColor(60 + i * 40, 60 + i * 40, 60 + i * 40));
        }
        break;
    case Editor::CommandGamma:
        p.setBrush(QColor(250, 200, 40));
        p.drawEllipse(QRectF(4, 4, 8, 8));
        p.setBrush(QColor(40, 40, 40));
        // Starts at the top and goes half a turn counter-clockwise, which darkens the left half of
        // the disc.
        p.drawPie(QRectF(4, 4, 8, 8), 90 * 16, 180 * 16);
        break;
    case Editor::CommandTrim:
        p.setPen(QPen(ink, 1.6));
        p.drawLine(QPointF(4, 1), QPointF(4, 12));
        p.drawLine(QPointF(4, 12), QPointF(15, 12));
        p.drawLine(QPointF(1, 4), QPointF(12, 4));
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
        break;
    case Editor::CommandRotate:
        p.setPen(QPen(QColor(30, 80, 170), 1.6));
        DrawTurnArrow(p, true, 300);
        break;
    case Editor::CommandRotateCCW:
        p.setPen(QPen(QColor(30, 80, 170), 1.6));
        DrawTurnArrow(p, false, 90);
        break;
    case Editor::CommandRotateCW:
        p.setPen(QPen(QColor(30, 80, 170), 1.6));
        DrawTurnArrow(p, true, 90);
        break;
    // An id without a drawing gives a fully transparent icon, not an error.
    default:
        break;
    }
    return QIcon(pixmap);
}

// Finds the window to hide when the caller named none. The result may be null; FinishOpening and
// RestoreMainWindow then leave out their part for the main window.
QWidget* ApplicationMainWindow()
{
    if (QWidget* window = QNMainWindow::Get())
        return window;
    // Without the application object (windows built on their own) the one main window there is.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (dynamic_cast<QNFrameInterface*>(widget))
            return widget;
    return nullptr;
}

} // namespace

// ---- Construction ----------------------------------------------------------------------------

QNImageEditor::QNImageEditor(Image* image, QWidget* mainWindow)
    : QMainWindow(nullptr), m_image(image), m_mainWindow(mainWindow ? mainWindow : ApplicationMainWindow())
{
    // An accepted close deletes the editor, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/qncatalogue/icon.png")));
    setFont(QNAppFonts::AppDefaultFont());
    // Made before the menu and the toolbar, because both get their actions from it. The editor
    // itself is the one command target.
    m_dispatcher = std::make_unique<QNCommandDispatcher>(this, [this] {
        return std::vector<QNCommandTarget*>{this};
    });

    RegisterCommands();
    BuildMenu();
    BuildToolbar();

    QStatusBar* bar = statusBar();
    ControlId::Set(bar, StatusBarId);
    ShowReadOnlyNotice(bar);

    m_canvas = new QNEditorCanvas(this);
    setCentralWidget(m_canvas);
    setFocusProxy(m_canvas);

    LoadPicture();

    connect(m_dispatcher.get(), &QNCommandDispatcher::CommandExecuted, this, [this] { UpdateCommandUI(); });
    // Some command states change without a command being run, such as the trim command once a
    // rectangle has been drawn with the mouse. The timer asks the rules again at intervals, and
    // skips the work while the window is not visible.
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(IdleUpdateInterval);
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateCommandUI();
    });
    m_idleTimer->start();
    UpdateCommandUI();
}

QNImageEditor::~QNImageEditor()
{
    // Switched off first, so that moves or state changes during the teardown are not stored as the
    // window's placement. After a normal close RestoreMainWindow has already run and returns at
    // once; on a direct deletion this call is what brings the main window back.
    m_shown = false;
    RestoreMainWindow();
}

// Creates the editor, places it and shows it. Until FinishOpening sets m_shown, the moves and
// resizes made here are ignored by StorePlacement, so fitting the window to the screen does not
// overwrite the stored place.
QNImageEditor* QNImageEditor::Open(Image* image, QWidget* mainWindow)
{
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    const Rectangle place = config.GetRect("EditorWindowPosition");
    const bool maximized = config.GetBool("EditorWindowMaximized");
    auto* editor = new QNImageEditor(image, mainWindow);
    editor->setWindowTitle(Label("UIImageEditor"));
    editor->setGeometry(
        QNScreenPlacement::Fit(QRect(place.GetX1(), place.GetY1(), place.GetWidth(), place.GetHeight()), editor));
    if (maximized) {
        editor->showMaximized();
    } else {
        editor->show();
        // Once shown its frame is known: the frame too stays inside the screen.
        const QRect fitted = QNScreenPlacement::Fit(editor->geometry(), editor);
        if (fitted != editor->geometry())
            editor->setGeometry(fitted);
    }
    editor->update();
    editor->FinishOpening();
    return editor;
}

void QNImageEditor::BuildMenu()
{
    for (const MenuPopup& popup : MenuPopups()) {
        QMenu* menu = menuBar()->addMenu(Label(popup.label));
        m_dispatcher->WatchMenu(menu);
        for (const MenuItem& item : popup.items) {
            if (!item.label) {
                menu->addSeparator();
                continue;
            }
            QAction* action = m_dispatcher->MakeAction(Label(item.label), item.id, menu);
            if (!item.keys.isEmpty())
                action->setShortcuts(item.keys);
            // The three tools of the left button show which one is active. Only a checkable action
            // can display the state that the tool rules pass to SetRadio.
            if (item.id == CommandPan || item.id == CommandBorder || item.id == CommandMagGlass)
                action->setCheckable(true);
            menu->addAction(action);
            // Menu and toolbar actions are gathered in one list, so that UpdateCommandUI refreshes
            // both together. An action left out of it would keep its first state.
            m_actions.push_back(action);
        }
    }
}

void QNImageEditor::BuildToolbar()
{
    m_toolbar = new QToolBar(this);
    ControlId::Set(m_toolbar, ToolbarId);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(16, 16));
    // Otherwise a right click would reach QMainWindow, whose built-in menu can hide the toolbar.
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    for (const ToolbarButton& button : ToolbarButtons()) {
        if (button.id == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        // Made separately from the menu's action for the same id, since the two differ in text,
        // icon and tips.
        QAction* action = m_dispatcher->MakeAction(button.text ? Label(button.text) : QString(), button.id, m_toolbar);
        action->setIcon(ButtonImage(button.id));
        action->setToolTip(ToolTipFor(button.id));
        action->setStatusTip(ToolTipFor(button.id));
        if (button.id == CommandPan || button.id == CommandBorder || button.id == CommandMagGlass)
            action->setCheckable(true);
        m_toolbar->addAction(action);
        m_actions.push_back(action);
    }
}

QString QNImageEditor::ToolTipFor(int id) const
{
    // The main window's tooltip texts; the same table's labels when there is no main window.
    if (auto* frame = dynamic_cast<QNFrameInterface*>(m_mainWindow.data()))
        return frame->ToolTipText(id);
    for (const QNFrameLayout::ToolTip& tip : QNFrameLayout::ToolTips())
        if (tip.id == id)
            return LabelText(XercesLabelFile::Instance().GetLabel(tip.label));
    return QString();
}

// Binds each command id to its handler and, where one is given, to the rule that sets its enabled
// and checked state. It runs before the constructor has made the canvas, so the lambdas read
// m_canvas when they are called, not now.
void QNImageEditor::RegisterCommands()
{
    auto changed = [this](QNCommandUI& ui) { ui.Enable(IsChanged()); };
    auto picture = [this](QNCommandUI& ui) { ui.Enable(CanChangePicture()); };
    // Returns the member at the time of the call. A pointer copied here would be the value from
    // before the canvas existed.
    auto canvas = [this] { return m_canvas; };

    m_commands.On(CommandSave, [this] { SaveEditedImage(); }, changed);
    m_commands.On(CommandRevert, [this] { RevertEditedImage(); }, changed);
    m_commands.On(CommandClose, [this] { close(); });
    m_commands.On(CommandUndo, [this] {
        if (!IsChanged())
            return;
        // The picture put back may differ in size from the present one, for instance after a trim
        // or a turn, so the zoom is settled again afterwards.
        UndoLastChange();
        NormalizeZoom();
    }, changed);

    m_commands.On(CommandFitToWindow, [this, canvas] {
        canvas()->SetZoomMode(QNEditorCanvas::ZoomFit);
        NormalizeZoom();
    });
    m_commands.On(CommandActualSize, [this, canvas] {
        canvas()->SetZoomMode(QNEditorCanvas::ZoomActual);
        NormalizeZoom();
    });
    m_commands.On(CommandZoomIn, [canvas] { canvas()->ZoomIn(); });
    m_commands.On(CommandZoomOut, [canvas] { canvas()->ZoomOut(); });

    // Makes the state rule for one tool: enabled, and checked while the canvas has that tool. The
    // test of m_canvas comes first so that a null canvas counts as not checked.
    auto toolRule = [this](int tool) {
        return [this, tool](QNCommandUI& ui) {
            ui.Enable(true);
            ui.SetRadio(m_canvas && m_canvas->GetToolType() == tool);
        };
    };
    m_commands.On(CommandPan, [this] { OnTool(QNEditorCanvas::ToolPan, false); }, toolRule(QNEditorCanvas::ToolPan));
    // The trim rectangle serves only the trim: not offered on a picture that cannot be kept.
    m_commands.On(CommandBorder, [this] { OnTool(QNEditorCanvas::ToolNone, true); },
                  [this, toolRule](QNCommandUI& ui) {
                      toolRule(QNEditorCanvas::ToolNone)(ui);
                      // Comes after the shared rule, which enables the command unconditionally; in
                      // the other order the read-only state would be lost.
                      ui.Enable(!m_readOnly);
                  });
    m_commands.On(CommandMagGlass, [this] { OnTool(QNEditorCanvas::ToolMagnifier, false); },
                  toolRule(QNEditorCanvas::ToolMagnifier));

    m_commands.On(CommandEqualize, [this] {
        // Progress is asked for inside the operation because RunOperation opens the progress
        // bracket just before calling it.
        RunOperation([this](RasterImage& p) { ImageOperations::StretchIntensity(p, m_canvas->Progress()); });
    }, picture);
    m_commands.On(CommandGamma, [this] { OnGamma(); }, picture);
    // Has a rule of its own, because the shared picture rule is off while the tool is ToolNone,
    // and that is the very tool with which a trim rectangle is drawn.
    m_commands.On(CommandTrim, [this] { OnTrim(); },
                  [this](QNCommandUI& ui) { ui.Enable(!m_readOnly && m_canvas && m_canvas->HasSelection()); });
    m_commands.On(CommandRotate, [this] { OnFreeRotate(); }, picture);
    m_commands.On(CommandRotateCCW, [this] {
        RunOperation([this](RasterImage& p) {
            // Angles are given in hundredths of a degree: -9000 is a quarter turn
            // counter-clockwise, and 9000 in the next command a quarter turn clockwise.
            ImageOperations::Rotate(p, -9000, ImageOperations::RotateGrowCanvas, QColor(0, 0, 0), m_canvas->Progress());
        });
    }, picture);
    m_commands.On(CommandRotateCW, [this] {
        RunOperation([this](RasterImage& p) {
            ImageOperations::Rotate(p, 9000, ImageOperations::RotateGrowCanvas, QColor(0, 0, 0), m_canvas->Progress());
        });
    }, picture);
    m_commands.On(CommandFlipHorizontally, [this] { RunOperation([](RasterImage& p) { ImageOperations::Reverse(p); }); },
                  picture);
    m_commands.On(CommandFlipVertically, [this] { RunOperation([](RasterImage& p) { ImageOperations::Flip(p); }); },
                  picture);
}

// Must accept the same values as SaveFormatFor. A format allowed here alone could be edited, and
// its save would then throw.
bool QNImageEditor::CanSaveFormat(const std::string& formatValue)
{
    return formatValue == "image/jpeg" || formatValue == "image/png";
}

// Decides when the window opens whether the picture may be changed, and puts the reason in the
// status bar if not. An image without a record returns early, with no notice and m_readOnly
// untouched.
void QNImageEditor::ShowReadOnlyNotice(QStatusBar* bar)
{
    const ImageRecord* record = m_image ? m_image->GetRecord() : nullptr;
    if (!record)
        return;
    const EnumerationOption* option = record->GetFormat();
    const std::string value = option ? option->GetXMLValue() : std::string();
    if (CanSaveFormat(value)) {
        // A save could not reach the catalogue while the check after an unclean end runs.
        if (!QNWriteHold::IsHeld())
            return;
        // The hold is looked at once, here. Nothing in the editor clears m_readOnly again, so a
        // hold that ends later takes effect only for an editor opened after it.
        m_readOnly = true;
        auto* notice = new QLabel(Label("UIImageEditorWritesHeld"), bar);
        notice->setObjectName(QStringLiteral("readOnlyNotice"));
        notice->setWordWrap(true);
        bar->addWidget(notice, 1);
        return;
    }
    // Only PNG and JPEG can be written back over the picture's file: any other picture is
    // shown without the commands that change it, and the status bar says why from the start.
    m_readOnly = true;
    QString format = QString::fromStdString(value);
    // Keeps what follows the slash, so "image/tiff" is shown as TIFF. A value without a slash
    // stays whole, and an empty one or "Not set" is replaced by the label for an unknown format.
    const int slash = format.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        format = format.mid(slash + 1);
    if (format.isEmpty() || format == QLatin1String("Not set"))
        format = Label("UIImageEditorUnknownFormat");
    auto* notice = new QLabel(LabelFormatter::Format(Label("UIImageEditorReadOnly"), {format.toUpper()}), bar);
    notice->setObjectName(QStringLiteral("readOnlyNotice"));
    notice->setWordWrap(true);
    bar->addWidget(notice, 1);
}

void QNImageEditor::ShowReducedNotice()
{
    // A change could be kept only by saving the smaller picture over the file: it is shown
    // without the commands that change it, and the status bar says at what size and why.
    m_readOnly = true;
    // Selection mode may have been switched on while the picture was loading; since trimming is no
    // longer offered, the mode and its rectangle go.
    m_canvas->SetSelectionMode(false);
    const RasterImage& picture = m_canvas->Bitmap();
    const ImageFileInfo& file = picture.GetFileInfo();
    QStatusBar* bar = statusBar();
    auto* notice = new QLabel(LabelFormatter::Format(Label("UIImageEditorReducedReadOnly"),
                                                     {QString::number(picture.GetWidth()), QString::number(picture.GetHeight()),
                                                      QString::number(file.DisplayWidth()),
                                                      QString::number(file.DisplayHeight())}),
                              bar);
    notice->setObjectName(QStringLiteral("reducedNotice"));
    notice->setWordWrap(true);
    bar->addWidget(notice, 1);
}

// Finds the picture's file and starts the worker that reads it. Without an image, a path or a
// readable file the editor stays open with an empty canvas.
void QNImageEditor::LoadPicture()
{
    if (!m_image)
        return;
    // Covers finding the file, starting the worker and reading the comments. It ends with this
    // method, usually before the picture has arrived.
    WaitCursor wait;
    std::string path;
    try {
        path = ImageFilePath(m_image, true);
    } catch (const QNException& e) {
        QN::DebugOutput("Image editor: no file for the picture: " + e.GetMessage());
        return;
    }
    if (path.empty())
        return;
    // Read on a worker: the editor opens at once and shows the picture when it arrives; its
    // commands stay off until then.
    m_canvas->LoadInBackground(path, [this, path](const std::string& error) {
        // After a failure the tool is left alone and the bitmap stays unallocated, so
        // CanChangePicture keeps the picture commands off. The captured this holds because the
        // canvas is a child of this window and drops results that arrive after its own end.
        if (!error.empty()) {
            // The editor stays without a picture, and says why.
            QN::DebugOutput("Image editor: picture not loaded: " + error);
            QNPrompt::Warning(this, PictureFileProblem(path, error));
        } else {
            if (m_canvas->Bitmap().IsReduced())
                ShowReducedNotice();
            // The canvas starts with ToolNone, for which CanChangePicture says no. Switching to
            // the pan tool is therefore also what makes the picture commands available.
            m_canvas->SetToolType(QNEditorCanvas::ToolPan);
            m_canvas->SetZoomMode(QNEditorCanvas::ZoomFit, true);
            // Arrived after the window was shown: the fit of the opening once more, now
            // with the picture.
            if (m_shown)
                m_dispatcher->Post(CommandFitToWindow);
        }
        UpdateCommandUI();
    });
    // Read at once and kept for SaveEditedImage, which hands the comments to the writer together
    // with the edited bitmap.
    m_comments.ReadFromFile(path);
}

void QNImageEditor::FinishOpening()
{
    if (m_mainWindow) {
        // Taken before the window is minimised, and without the minimised and active flags: a
        // maximised main window comes back maximised, and one that was minimised at this point
        // comes back open.
        m_mainStates = m_mainWindow->windowState() & ~(Qt::WindowMinimized | Qt::WindowActive);
        m_mainWindow->showMinimized();
        m_mainWindow->hide();
    }
    raise();
    activateWindow();
    m_canvas->setFocus();
    // From here on StorePlacement records moves and resizes, and a picture that arrives later
    // posts its own fit to the window.
    m_shown = true;
    m_dispatcher->Post(CommandFitToWindow);
}

// Brings the main window back in the state it had before the editor opened. Both closeEvent and
// the destructor call it, and m_mainRestored lets only the first call act.
void QNImageEditor::RestoreMainWindow()
{
    if (m_mainRestored || !m_mainWindow)
        return;
    m_mainRestored = true;
    QWidget* main = m_mainWindow;
    const Qt::WindowStates states = m_mainStates;
    main->setWindowState(states);
    main->show();
    main->raise();
    main->activateWindow();
    main->setFocus();
    // The window manager may carry out the minimising of the opening only now, after the
    // window is back (its state arrives late): a minimising that arrives within a short
    // while is undone once. The watch belongs to the main window, which outlives the editor.
    QWindow* handle = main->windowHandle();
    // Without a native window there are no state changes to watch.
    if (!handle)
        return;
    // Shared by the handler and the timer at the end, so that whichever comes first can end the
    // watch; a second disconnect does nothing. None of these lambdas captures this, because the
    // editor may be deleted before they run.
    auto watch = std::make_shared<QMetaObject::Connection>();
    QPointer<QWidget> guarded(main);
    *watch = connect(handle, &QWindow::windowStateChanged, main,
                     [guarded, states, watch](Qt::WindowState state) {
                         if (state != Qt::WindowMinimized || !guarded)
                             return;
                         // Disconnected before the window is brought back, so the state changes
                         // this causes do not enter the handler again.
                         QObject::disconnect(*watch);
                         // Queued: the window reports its state before the widget takes it.
                         QTimer::singleShot(0, guarded, [guarded, states] {
                             QWindow* window = guarded ? guarded->windowHandle() : nullptr;
                             // Looked at again because the call was queued: in the meantime the
                             // main window may have gone or may no longer be minimised.
                             if (!window || !(window->windowStates() & Qt::WindowMinimized))
                                 return;
                             window->setWindowStates(states);
                             guarded->show();
                             guarded->raise();
                             guarded->activateWindow();
                         });
                     });
    // Bounds the watch in time, so that a minimising the user asks for later is left alone. With
    // main as its context the timer does not fire once that window is gone.
    QTimer::singleShot(LateMinimiseMs, main, [watch] { QObject::disconnect(*watch); });
}

// ---- Commands ------------------------------------------------------------------------------

QNCommandUI QNImageEditor::QueryCommand(int id) const { return m_dispatcher->Query(id); }

bool QNImageEditor::ExecuteCommand(int id) { return m_dispatcher->Execute(id); }

void QNImageEditor::UpdateCommandUI()
{
    m_dispatcher->UpdateActions(QList<QAction*>(m_actions.begin(), m_actions.end()));
}

QList<QAction*> QNImageEditor::ToolbarActions() const { return m_toolbar->actions(); }

// The common condition of the commands that alter the whole picture: it can be kept, it has been
// loaded, and the trim tool is not active. ToolNone stands both for the trim tool and for a canvas
// whose picture has not arrived.
bool QNImageEditor::CanChangePicture() const
{
    return !m_readOnly && m_canvas && m_canvas->GetToolType() != QNEditorCanvas::ToolNone && m_canvas->Bitmap().IsAllocated();
}

// Choosing a tool, even the current one again, drops a drawn trim rectangle, because
// SetSelectionMode empties the selection whichever way it is set.
void QNImageEditor::OnTool(int tool, bool selection)
{
    m_canvas->SetSelectionMode(selection);
    m_canvas->SetToolType(tool);
    m_canvas->setFocus();
}

// The common path of a change in one step: push the undo copy, run the operation on the canvas's
// bitmap in place, then repaint. If the operation throws, the exception passes on and the copy
// stays in the history, so undo can still bring back the picture from before a half-done
// operation.
void QNImageEditor::RunOperation(const std::function<void(RasterImage& picture)>& operation)
{
    PushUndoCopy();
    {
        // On success the block closes the progress window, and with it the disabled state of the
        // editor, before the canvas is repainted and given the focus.
        ProcessingScope processing(m_canvas);
        try {
            operation(m_canvas->Bitmap());
        } catch (...) {
            m_canvas->BitmapChanged();
            m_canvas->setFocus();
            throw;
        }
    }
    m_canvas->BitmapChanged();
    m_canvas->setFocus();
}

void QNImageEditor::OnTrim()
{
    if (!m_canvas->HasSelection())
        return;
    // Copied out and captured by value, so the trim does not depend on the canvas's selection
    // while the operation runs.
    const Rectangle selection = m_canvas->GetSelection();
    RunOperation([selection](RasterImage& p) { ImageOperations::Trim(p, selection); });
    // The rectangle was measured in pixels of the untrimmed picture and means nothing in the new
    // one. Going back to the pan tool also makes the other picture commands available again. If
    // the trim throws, these lines are skipped and the rectangle stays.
    m_canvas->SetSelectionMode(false);
    m_canvas->SetToolType(QNEditorCanvas::ToolPan);
    m_canvas->setFocus();
    NormalizeZoom();
}

void QNImageEditor::OnGamma()
{
    // The dialog changes only its own working copy. The picture is corrected after the dialog was
    // accepted, so a cancel leaves neither a change nor an undo copy.
    QNGammaDialog dialog(m_canvas->Bitmap(), nullptr);
    if (dialog.exec() == QDialog::Accepted) {
        const int gamma = dialog.GetGamma();
        RunOperation([this, gamma](RasterImage& p) { ImageOperations::GammaCorrect(p, gamma, m_canvas->Progress()); });
    }
    m_canvas->setFocus();
}

// Turns the picture by the angle from the dialog and, if asked, trims it afterwards. It does not
// use RunOperation because turn and trim form one change: they share a single undo copy, and the
// canvas shows only the end result.
void QNImageEditor::OnFreeRotate()
{
    QNRotateDialog dialog(m_canvas->Bitmap(), nullptr);
    if (dialog.exec() != QDialog::Accepted) {
        m_canvas->setFocus();
        return;
    }
    const int hundredths = dialog.GetAngle() * 100;
    const int flags = ImageOperations::RotateGrowCanvas | ImageOperations::RotateResample;
    const QColor white(255, 255, 255);
    PushUndoCopy();
    // Off until both steps are done, so that the turned but still untrimmed picture does not
    // appear in between.
    m_canvas->EnableAutoPaint(false);
    try {
        RasterImage& picture = m_canvas->Bitmap();
        if (dialog.GetTrimAfterRotate()) {
            // Has to be computed before the turn, while the bitmap still has its old size. The
            // result is relative to the picture's middle, and half the size of the turned picture
            // is added further down.
            const Rectangle crop = dialog.ComputeAutoCropRect(picture);
            {
                ProcessingScope processing(m_canvas);
                ImageOperations::Rotate(picture, hundredths, flags, white, m_canvas->Progress());
            }
            // Moves the crop from the middle to the top-left origin of the turned picture. If that
            // is 400 x 300, dx is 200 and dy is 150, and a crop from (-100, -80) to (100, 80)
            // becomes (100, 70) to (300, 230).
            const int dx = picture.GetWidth() / 2, dy = picture.GetHeight() / 2;
            ProcessingScope processing(m_canvas);
            ImageOperations::Trim(picture, Rectangle(crop.GetX1() + dx, crop.GetY1() + dy, crop.GetX2() + dx,
                                                     crop.GetY2() + dy));
        } else {
            ProcessingScope processing(m_canvas);
            ImageOperations::Rotate(picture, hundredths, flags, white, m_canvas->Progress());
        }
    } catch (...) {
        m_canvas->BitmapChanged();
        // Painting has to be switched on again on this path too; otherwise later changes of the
        // picture would not show.
        m_canvas->EnableAutoPaint(true);
        m_canvas->setFocus();
        throw;
    }
    m_canvas->BitmapChanged();
    m_canvas->EnableAutoPaint(true);

    // A turned picture that no longer fits at the current zoom is fitted to the window.
    const qint64 cw = width(), ch = height();
    const qint64 z = m_canvas->GetZoomPercent();
    const qint64 w = m_canvas->Bitmap().GetWidth(), h = m_canvas->Bitmap().GetHeight();
    // Multiplied out in 64 bits, so nothing is rounded and large pictures do not overflow. At zoom
    // 50 a picture 3000 wide in a window 1200 wide gives 150000 against 120000 and is fitted; an
    // exact match keeps its zoom.
    if (z * w > 100 * cw || z * h > 100 * ch)
        m_canvas->SetZoomMode(QNEditorCanvas::ZoomFit, false);
    NormalizeZoom();
    m_canvas->setFocus();
}

// Replaces the present zoom by the whole percent it amounts to: after a fit, the percent that fits
// is read and then set as a fixed one. A percent of 0 means there is no picture, and nothing is
// set.
void QNImageEditor::NormalizeZoom()
{
    if (m_canvas->GetZoomPercent() == 0)
        return;
    // Setting a percent may show a slightly different one; a few rounds settle it.
    for (int round = 0; round < 8; ++round) {
        const int before = m_canvas->GetZoomPercent();
        m_canvas->SetZoomPercent(before);
        // Done as soon as a percent reads back as it was set. The limit of eight rounds ends the
        // loop even if the values kept alternating.
        if (m_canvas->GetZoomPercent() == before)
            return;
    }
}

// ---- The undo history ----------------------------------------------------------------------

void QNImageEditor::PushUndoCopy() { m_undo.push_back(std::make_unique<RasterImage>(m_canvas->Bitmap())); }

void QNImageEditor::UndoLastChange()
{
    if (m_undo.empty())
        return;
    // SetBitmap receives a reference into the history, so the entry may be removed only after the
    // call.
    m_canvas->SetBitmap(*m_undo.back());
    m_undo.pop_back();
}

void QNImageEditor::DiscardUndoHistory() { m_undo.clear(); }

// ---- Save and revert -----------------------------------------------------------------------

QNImageEditor::SaveFormat QNImageEditor::SaveFormatFor(const std::string& formatValue)
{
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    SaveFormat format;
    if (formatValue == "image/jpeg") {
        format.code = FileFormatCodes::Jpeg;
        // A higher quality gives a smaller factor: 10 becomes 2, 5 becomes 117 and 1 becomes 209.
        format.factor = 232 - 23 * config.GetInt("ImportFileQuality");
    } else if (formatValue == "image/png") {
        format.code = FileFormatCodes::Png;
        format.factor = config.GetInt("ImportFileCompression");
        // A setting of 5 goes to the writer as 0; other values pass unchanged.
        if (format.factor == 5)
            format.factor = 0;
    } else {
        throw QNException(UnsupportedFormatCode, std::string("win32/source/ui/ImageEditor"), 508,
                          std::string("Image format was not png or jpeg. Could not save."));
    }
    return format;
}

// Writes the edited picture over its file and brings the catalogue entry into line with it. The
// checks at the top throw before a file or the entry is touched. A failed write throws with the
// undo history intact, while trouble after the file is in place is only reported to the user.
void QNImageEditor::SaveEditedImage()
{
    ImageRecord* record = m_image ? m_image->GetRecord() : nullptr;
    const EnumerationOption* option = record ? record->GetFormat() : nullptr;
    // Without an image or a record the format value is empty and SaveFormatFor throws, so record
    // is not null from here on.
    const SaveFormat format = SaveFormatFor(option ? option->GetXMLValue() : std::string());
    if (!m_canvas->Bitmap().IsAllocated())
        QN_THROW_IMAGING(QNImagingException::EmptyPicture, "The editor holds no picture to save.");
    // ShowReducedNotice already takes away the commands that change such a picture; this stops a
    // save that gets here anyway from replacing the full-size file with the smaller picture.
    if (m_canvas->Bitmap().IsReduced())
        QN_THROW_IMAGING(QNImagingException::SaveFailed,
                         "The picture is shown smaller than its file holds (too large to decode whole); it was not "
                         "saved over its file.");
    const std::string path = ImageFilePath(m_image, true);
    if (path.empty())
        QN_THROW_IMAGING(QNImagingException::SaveFailed,
                         "The picture's file was not found; the edited picture was not saved.");

    // What the catalogue kept of the file in place, for an entry put back when the new file
    // does not take its place.
    struct Kept {
        int width, height, depth;
        unsigned fileSize;
    };
    const Kept kept{record->GetWidth(), record->GetHeight(), record->GetColorDepthLabel(), record->GetFileSize()};
    // Sets the four values and saves the image to the catalogue in one go. It serves both
    // directions: taking the new file's entry and returning to the kept one.
    const auto storeRecord = [this, record](int width, int height, int depth, unsigned fileSize) {
        record->SetWidth(width);
        record->SetHeight(height);
        record->SetColorDepthLabel(depth);
        record->SetFileSize(fileSize);
        m_image->Save();
    };
    bool makerNotesLeftOut = false;
    // Set once the catalogue may hold the new file's entry (the commit may still fail).
    std::optional<PictureFileHashes::Replacement> taken;
    {
        // Written beside the file and renamed over it once complete: a failure leaves the old
        // file. Before the rename the catalogue takes the new file whole (its size, the file's
        // depth, its size in bytes, its thumbnail and look, read from it), with the leftover
        // note naming the rename as pending, so that the next start after a kill at any moment
        // finds the entry true to the file in place or puts the new file there.
        WaitCursor wait;
        // The writer's file beside the picture's is noted for the start after a kill.
        QNLeftoverJournal::NoteTemplate(ImageFileWriter::TemporaryTemplate(path));
        // Its destructor clears the note when the block is left, normally or by an exception, and
        // so after the catch below has put the old entry back. Only a process that ends in between
        // leaves the note for the next start.
        struct LeftoversDone {
            ~LeftoversDone() { QNLeftoverJournal::Clear(); }
        } leftoversDone;
        const long imageId = m_image->GetImageId();
        const int edgeWidth = m_canvas->Bitmap().GetWidth();
        const int edgeHeight = m_canvas->Bitmap().GetHeight();
        // Called once the new file is complete but not yet in place, so the values are read from
        // made.file and not from path. If its header cannot be read, the bitmap's size and the old
        // depth stand in for them.
        const auto takeEntry = [&](const PictureFileHashes::Replacement& made) {
            int width = edgeWidth;
            int height = edgeHeight;
            int depth = kept.depth;
            try {
                const ImageFileInfo written = ImageFileReader::ReadInfo(made.file);
                width = written.DisplayWidth();
                height = written.DisplayHeight();
                // A header that gives no depth leaves the one the catalogue already had.
                if (written.bitsPerPixel > 0)
                    depth = written.bitsPerPixel;
            } catch (const QNException& e) {
                QN::DebugOutput("Image editor: the saved file's header was not read: " + e.GetMessage());
            }
            std::error_code ec;
            const auto bytes = std::filesystem::file_size(made.file, ec);
            // Set ahead of the store: if saving to the catalogue throws halfway, the catch below
            // still knows that an entry has to be put back.
            taken = made;
            storeRecord(width, height, depth, ec ? 0u : static_cast<unsigned>(bytes));
        };
        // Control runs inward here: the writer completes its file beside the old one and calls the
        // last lambda, which reaches takeEntry through BeforeReplace; only after that is the file
        // renamed over path. An exception from the catalogue therefore stops the save while the
        // old file is still in place.
        try {
            // The camera's maker notes stay as it wrote them, or go whole (the status bar says so).
            makerNotesLeftOut = ImageFileWriter::SaveWithCameraData(
                m_canvas->Bitmap(), path, format.code, record->GetColorDepthLabel(), format.factor, m_comments, {},
                [&](const std::string& written) { PictureFileHashes::BeforeReplace(imageId, path, written, takeEntry); });
        } catch (const QNException&) {
            // The old file stays: so does its entry, in memory and, when the catalogue took the
            // new file already, in the catalogue again.
            record->SetWidth(kept.width);
            record->SetHeight(kept.height);
            record->SetColorDepthLabel(kept.depth);
            record->SetFileSize(kept.fileSize);
            // If takeEntry never got as far as the store, the catalogue still holds the old entry,
            // and resetting the record in memory was enough.
            if (taken) {
                try {
                    PictureFileHashes::Undo(imageId, *taken, [&] {
                        storeRecord(kept.width, kept.height, kept.depth, kept.fileSize);
                    });
                } catch (const QNException& e) {
                    QN::DebugOutput("Image editor: the entry of " + path + " was not put back after the failed save: " +
                                    e.GetMessage());
                }
            }
            // Passes on the failure of the save itself; one from putting the entry back was only
            // logged. The undo history has not been touched, so the user can try again.
            throw;
        }
    }
    // The picture is saved, with its entry: what is left only shows it.
    DiscardUndoHistory();
    // Failures from here on are shown and not thrown. A throw would make closeEvent take the
    // finished save for a failed one and keep the window open.
    try {
        PictureFileHashes::Reach(PictureFileHashes::Step::Replaced);
        if (makerNotesLeftOut)
            statusBar()->showMessage(Label("UIImageEditorMakerNotesLeftOut"));
        RenewShownPicture();
    } catch (const QNException& e) {
        QNPrompt::Show({this, QMessageBox::Warning, Label("UIImageEditorSaveImage"),
                        LabelFormatter::Format(Label("UIImageEditorSavedNotShown"), {QString::fromStdString(e.GetMessage())}),
                        QMessageBox::Ok, QMessageBox::Ok});
    }
}

// Renews what other views show of the saved picture: its preview file and its thumbnail in the
// tray. A preview that could not be renewed is logged and does not stop the tray's update.
void QNImageEditor::RenewShownPicture()
{
    // A picture on an overspill volume is shown from its preview in the repository.
    try {
        RenewPreview(m_image);
    } catch (const QNException& e) {
        // A stale preview would show the picture as it was: without one, the next showing
        // makes it again.
        QN::DebugOutput("Image editor: the preview was not renewed: " + e.GetMessage());
        const Storage* storage = m_image->GetStorage();
        std::error_code ec;
        // Only a picture stored outside the repository is shown from its preview, so only then is
        // the file removed. The error code keeps a failed removal from throwing.
        if (storage && !storage->IsRepository())
            std::filesystem::remove(m_image->GetPreviewPath(), ec);
    }
    if (QNImageTray* tray = QNImageTray::Instance())
        tray->ReloadThumbnail(m_image, true);
}

// Reads the picture's file again and gives up the changes made since it was last loaded or saved.
void QNImageEditor::RevertEditedImage()
{
    const std::string path = m_image ? ImageFilePath(m_image, true) : std::string();
    if (path.empty())
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "The picture's file was not found; nothing was reverted.");
    {
        // Loads on this thread, so the outcome is known before the history is dropped. If the load
        // throws, the edited picture and its undo copies both stay.
        ProcessingScope processing(m_canvas);
        m_canvas->Load(path);
    }
    DiscardUndoHistory();
}

// ---- Window events -------------------------------------------------------------------------

void QNImageEditor::closeEvent(QCloseEvent* event)
{
    // The progress callback lets waiting events run, so a close can arrive in the middle of an
    // operation. Accepting it would delete the window, and the canvas with it, while the operation
    // still works on its bitmap.
    if (m_canvas->IsProcessing()) {
        event->ignore();
        return;
    }
    if (IsChanged()) {
        const QMessageBox::StandardButton answer =
            QNPrompt::Show({this, QMessageBox::Question, Label("UIImageEditorSaveImage"),
                            Label("UIImageEditorSaveChanges"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton});
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            try {
                SaveEditedImage();
            } catch (const QNException& e) {
                // The editor stays open with its history.
                QNPrompt::ReportException(this, e);
                event->ignore();
                return;
            } catch (const std::exception& e) {
                QNPrompt::ReportUnexpected(this, e.what());
                event->ignore();
                return;
            }
        } else {
            // The answer was No: the copies go, and the file stays as it was last saved.
            DiscardUndoHistory();
        }
    }
    // Off before the main window returns, so that state changes during the closing are not stored
    // as a placement.
    m_shown = false;
    // The main window comes back before this one goes, so the program never runs without a
    // visible window.
    RestoreMainWindow();
    QMainWindow::closeEvent(event);
}

// Stores the window's place after a move, a resize or a change of state. Nothing is stored before
// the opening is finished, once closing has begun, or while the window is minimised.
void QNImageEditor::StorePlacement()
{
    if (!m_shown || isMinimized())
        return;
    try {
        XercesConfigurationFile& config = XercesConfigurationFile::Instance();
        // When maximised only the flag is stored. The rectangle keeps the last normal place, to
        // which the window can return.
        if (isMaximized()) {
            config.SetBool("EditorWindowMaximized", true);
        } else {
            // Right and bottom are stored exclusive, computed from the width and height: a left
            // edge of 100 and a width of 800 give 900, where QRect::right() would say 899. Open
            // turns them back into the same width.
            const QRect g = geometry();
            config.SetRect("EditorWindowPosition",
                           Rectangle(g.left(), g.top(), g.left() + g.width(), g.top() + g.height()));
            config.SetBool("EditorWindowMaximized", false);
        }
    } catch (const QNException& e) {
        // One failure ends the storing for this window; otherwise each further step of a drag
        // would fail and be logged again.
        m_shown = false;
        QN::DebugOutput("Image editor placement not stored: " + e.GetMessage());
    }
}

void QNImageEditor::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    StorePlacement();
}

void QNImageEditor::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    StorePlacement();
}

void QNImageEditor::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Maximising or restoring changes the stored flag, so it is handled here as well as in the
    // move and resize events.
    if (event->type() == QEvent::WindowStateChange)
        StorePlacement();
}
