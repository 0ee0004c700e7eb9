#ifndef QN_UI_QNMETADATABLOCK_H
#define QN_UI_QNMETADATABLOCK_H

#include <QEvent>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace QN {
class FieldDefinition;
class Image;
}
using QN::FieldDefinition;
using QN::Image;

class QLabel;
class QNIconButton;
class QNMetadataBlock;
class QPainter;

// The notifications of the block protocol. A block posts (or, for a relayout, sends) one to
// the widget it lives in; the metadata view stacks its blocks again or relays the event to the
// explorer's header bar. None carries parameters.
class QNBlockEvent : public QEvent {
public:
    enum Message {
        TreeSelChanged = 2, // the metadata tree's selected item changed (tree to explorer)
        BlocksRelayout = 3, // a block's height changed: stack the blocks again (sent)
        BlockReload = 4,    // load the values now (view to a block it has just created)
        BlockChanged = 5,   // a field was edited
        BlockSaved = 6,     // the block saved its edits
        BlockReverted = 7,  // the block reverted its edits
    };
    explicit QNBlockEvent(Message message) : QEvent(EventType()), m_message(message) {}
    Message GetMessage() const { return m_message; }
    static QEvent::Type EventType();

    // Queued delivery (the original's posted messages) and direct delivery (sent ones).
    static void Post(QObject* target, Message message);
    static void Send(QObject* target, Message message);
    // The message of a block event, or 0 for any other event.
    static int MessageOf(const QEvent* event);

private:
    Message m_message;
};

// Base of every editing block of the metadata explorer (technical, general, groups, author,
// distributor, elements, element, limits, limit, usages, usage, generic, information).
//
// A block is an object that outlives its window: its owner (the metadata tree, or the element
// editor dialog) creates it once; the view creates its window each time the block is shown
// (CreateInParent) and destroys it when the view is cleared (DestroyWindow). Every show runs
// OnCreate, which calls CreateFields, so a derived block creates all of its controls there,
// as children of Window(), and never keeps a control past OnDestroy. Control ids are object
// names (ControlId), looked up under Window().
//
// Protocol of a derived block:
//   1. its constructor passes full height, caption, header-buttons flag and parent;
//   2. CreateFields(top) calls CreateButtons(false) when it has header buttons, sizes its label
//      column for its labels (FitLabelColumn), creates the rows from top (LabelRect,
//      ValueRect, IconRect; rows RowStep() apart), registers the conflict icons
//      (SetConflictIcon) and answers the bottom of the last row;
//   3. OnSize(cx, cy): SetWidth(cx), StretchCaption, PlaceButtons, then its own controls
//      (StretchToRightEdge, PlaceConflictIcon, PlaceHeaderButton, RequireWidth);
//   4. a field edit calls FieldChanged(id) (marks it modified, hides its conflict icon and
//      tooltip, enables Save and Revert, posts BlockChanged);
//   5. Save (OnSaveButton, SaveChanges) writes the edited fields into every picture, empties
//      the modified map, disables the buttons and posts BlockSaved;
//   6. Revert (OnRevertButton, RevertChanges) shows the stored values again, empties the map,
//      disables the buttons and posts BlockReverted;
//   7. IsUnchanged answers true while the modified map is empty (the default);
//   8. ApplyEditable switches each field with ShowEditOrText and calls ShowButtons.
//
// Sizes come from the block's fonts: rows are as high as a control of the default font needs
// (20 pixels at the least, 25 apart), the label column as wide as its widest label (90 at the
// least), the header as high as the caption needs (35 at the least). Every placement records
// what the block needs to show its texts whole (GetMinimumWidth); the view never lays the
// blocks out narrower than the widest of them needs.
class QNMetadataBlock : public QObject {
    Q_OBJECT

public:
    static constexpr int SaveButtonId = 56001;
    static constexpr int RevertButtonId = 56002;
    static constexpr int AddButtonId = 56005;
    static constexpr int DeleteButtonId = 56006;
    static constexpr int AddLanguageId = 56007;
    static constexpr int DeleteLanguageId = 56008;
    static constexpr int ChooserId = 56200;
    static constexpr int LanguageChoiceId = 56201;
    static constexpr int CollapseButtonId = 56210;
    static constexpr int StaticId = 0xFFFF;
    static constexpr int CollapseCommand = 32841;
    static constexpr int ExpandCommand = 32842;
    // The classic sizes: the smallest header (the collapsed height), row height and gap,
    // label column and value width, and where the columns start.
    static constexpr int CollapsedHeight = 35;
    static constexpr int MinimumRowHeight = 20;
    static constexpr int RowGap = 5;
    static constexpr int LabelLeft = 10;
    static constexpr int MinimumLabelWidth = 90;
    static constexpr int ColumnGap = 20;
    static constexpr int ValueWidth = 130;
    static constexpr int RightMargin = 20;

    // A null parent means the metadata view (QNMetadataView::Instance()).
    QNMetadataBlock(int fullHeight, const QString& caption, bool headerButtons,
                    QWidget* parent = nullptr);
    ~QNMetadataBlock() override;
    QNMetadataBlock(const QNMetadataBlock&) = delete;
    QNMetadataBlock& operator=(const QNMetadataBlock&) = delete;

    // --- what the derived blocks supply ------------------------------------------------
    // True when nothing in the block is edited (default: the modified map is empty).
    virtual bool IsUnchanged();
    // Writes the edited fields into the block's pictures.
    virtual void SaveChanges() = 0;
    // Shows the stored values again.
    virtual void RevertChanges() = 0;
    // Shows the controls of the current editable state.
    virtual void ApplyEditable() = 0;
    // Creates the field controls from top and answers the bottom (the full height from then
    // on); -1 keeps the constructor's height and skips ApplyEditable.
    virtual int CreateFields(int top);
    // The list blocks (elements, limits, usages) answer true: the tree shows them together
    // with the blocks hung below them.
    virtual bool IsContainer() const { return false; }

    // --- header buttons and caption -----------------------------------------------------
    // With header buttons: Save at (240, 6) and Revert at (361, 6), then enabled as asked.
    virtual void CreateButtons(bool enabled);
    // With header buttons: Save to width - 59, Revert to width - 32, keeping their tops.
    virtual void PlaceButtons();
    // The caption static's right edge to width - caption right margin.
    virtual void StretchCaption();
    virtual void ShowButtons(bool show);
    virtual void EnableButtons(bool enable);
    void SetCaptionRightMargin(int pixels) { m_captionRightMargin = pixels; }
    void SetCaption(const QString& caption);
    const QString& GetCaption() const { return m_caption; }

    // --- sizes from the fonts ----------------------------------------------------------
    // A line of the default font: its height, at least 15.
    int TextHeight() const;
    // A row's control: at least 20 high, more where the default font needs it.
    int RowHeight() const;
    // From one row's top to the next (25 at the classic sizes).
    int RowStep() const { return RowHeight() + RowGap; }
    // The caption static's height (at least 25); the header's, which is also a collapsed
    // block's height (at least 35).
    int CaptionHeight() const;
    int HeaderHeight() const;
    // A header or row button's size: its text's need, at least minimumWidth x 22.
    static QSize ButtonSize(const QWidget* button, int minimumWidth = 50);
    // The advance of a text in a font.
    static int TextWidth(const QString& text, const QFont& font);
    // Sizes the label column for the texts (default font): at least 90 wide.
    void FitLabelColumn(const QStringList& texts);
    int LabelWidth() const { return m_labelWidth; }
    // Where the value column starts: right of the label column (120 at the classic sizes).
    int ValueLeft() const { return LabelLeft + m_labelWidth + ColumnGap; }

    // --- geometry helpers ----------------------------------------------------------------
    // (left, top, width, height); a negative left, width or height takes the default:
    // label LabelLeft, LabelWidth(), RowHeight(); value ValueLeft(), 130, RowHeight(); icon
    // right of the value, 16, 16.
    QRect LabelRect(int top, int left = -1, int width = -1, int height = -1) const;
    QRect ValueRect(int top, int left = -1, int width = -1, int height = -1) const;
    QRect IconRect(int top, int left = -1, int width = -1, int height = -1) const;
    // Keeps the control's left and top; width = layout width - margin - left; height as given
    // (RowHeight() when negative). Records the control's need: its left, what its text needs
    // (at least 130) and the margin. Nothing for a null control.
    void StretchToRightEdge(QWidget* control, int height, int rightMargin);
    // Moves the field's conflict icon (given, or looked up by the field's id) to
    // x = width - offset, keeping its top, 16 x 16.
    void PlaceConflictIcon(QWidget* field, QLabel* icon, int offsetFromRight);
    // A text button of the header, placed left of the ones already placed from the right edge
    // (Save and Revert first), at its text's size; nothing for a null button.
    void PlaceHeaderButton(QWidget* button);
    // Puts a label beside a control of fixed width (the date and time helps), as wide as its
    // text, and records the room both need.
    void PlaceBeside(QWidget* control, QLabel* label);
    // A word-wrapped label at left and top, width pixels wide and as high as its text needs
    // there (at least minimumHeight); answers the height.
    static int PlaceWrapped(QLabel* label, int left, int top, int width, int minimumHeight);
    // The notice of a block whose fields are all hidden: wrapped from left to the right margin,
    // and the block as high as its lines need.
    void PlaceNotice(QLabel* notice, int left);
    // What a control needs to show its text: a label its text's advance, a combo box its
    // longest item, a button its size hint; any other at least 130.
    static int NeededWidth(const QWidget* control);
    // The block needs at least this width (the view's widest block sets the blocks' width).
    void RequireWidth(int width);
    // The width at which every text of the block is shown whole, as the last layout found.
    int GetMinimumWidth() const { return m_minimumWidth; }
    void SetWidth(int width) { m_width = width; }
    int GetWidth() const { return m_width; }
    // Lays the block out for its window's size: OnSize, then the caption between the header's
    // left and right controls. The view and the window's resize run it.
    void LayOut(int cx, int cy);
    // Editable: show the edit and hide the text; read-only: the reverse, and the field's
    // conflict icon (given or looked up by the edit's id) is hidden and its tooltip removed.
    void ShowEditOrText(QWidget* edit, QWidget* text, QLabel* icon);
    // Fills with the button face and draws an etched frame.
    virtual void DrawBackground(QPainter& painter);

    // --- state -----------------------------------------------------------------------------
    // The header's height while collapsed (header buttons only), else the full height.
    int GetCurrentHeight() const;
    int GetFullHeight() const { return m_fullHeight; }
    // A block whose rows grow after creation (a group added) records its new height here.
    void SetFullHeight(int height) { m_fullHeight = height; }
    bool HasHeaderButtons() const { return m_headerButtons; }
    bool IsCollapsed() const { return m_collapsed; }
    // Without header buttons nothing; else flips the state, swaps the collapse icon and sends
    // BlocksRelayout to the parent.
    void ToggleCollapsed();
    bool IsEditable() const { return m_editable; }
    // Nothing when unchanged; else stores it and, with a window, runs ApplyEditable.
    void SetEditable(bool editable);
    // A selection as several blocks (and their workers) hold it: once, not a copy each.
    using SharedImages = std::shared_ptr<const std::vector<Image*>>;
    using SharedIds = std::shared_ptr<const std::vector<long>>;
    void SetImages(std::vector<Image*> images)
    {
        ShareImages(std::make_shared<const std::vector<Image*>>(std::move(images)), nullptr);
    }
    // The same with the pictures' ids (-1 for one not stored), when the caller has them.
    void SetImages(std::vector<Image*> images, std::vector<long> ids)
    {
        ShareImages(std::make_shared<const std::vector<Image*>>(std::move(images)),
                    std::make_shared<const std::vector<long>>(std::move(ids)));
    }
    // The lists the other blocks hold too; ids may be null (read on first use).
    void ShareImages(SharedImages images, SharedIds ids);
    const std::vector<Image*>& GetImages() const;
    const SharedImages& GetSharedImages() const { return m_images; }
    // The ids of the pictures in order, read from them on first use (a large selection reads
    // each picture once for all its blocks).
    const std::vector<long>& GetImageIds() { return *GetSharedImageIds(); }
    const SharedIds& GetSharedImageIds();
    // Whether the block still shows these pictures (those of a worker's answer, say): the
    // same lists, or lists of the same pictures in the same order.
    bool ShowsImages(const SharedImages& images) const;
    bool IsAllFieldsHidden() const { return m_allFieldsHidden; }
    void SetAllFieldsHidden(bool hidden) { m_allFieldsHidden = hidden; }
    // True when no field of the category is active (a null category or one without fields
    // counts as all hidden).
    static bool AreAllFieldsHidden(const FieldDefinition* category);

    // --- window ------------------------------------------------------------------------------
    // Creates the block's window as a child of parent (null: the constructor's parent) at the
    // rectangle, shows it and runs OnCreate. False when the window exists already.
    bool CreateInParent(QWidget* parent, const QRect& rect);
    // Runs OnDestroy and deletes the window with every control; the object stays.
    void DestroyWindow();
    QWidget* Window() const { return m_window; }
    bool HasWindow() const { return m_window != nullptr; }
    // Where notifications go: the window's parent while it exists, else the constructor's.
    QWidget* ParentWindow() const;
    void PostToParent(QNBlockEvent::Message message);
    void SendToParent(QNBlockEvent::Message message);

    // --- modified map and conflict icons --------------------------------------------------
    void MarkModified(int id) { m_modified[id] = true; }
    bool IsModified(int id) const;
    void ClearModifiedMap() { m_modified.clear(); }
    bool HasModifications() const { return !m_modified.empty(); }
    // The field-changed steps: mark, hide its icon, remove its tooltip, enable the buttons,
    // post BlockChanged.
    void FieldChanged(int id);
    // Registers (or, with null, clears) the conflict-icon static of a field id.
    void SetConflictIcon(int id, QLabel* icon) { m_conflictIcons[id] = icon; }
    QLabel* ConflictIcon(int id) const;
    // A hidden icon static with the conflict icon, a child of the window.
    QLabel* MakeConflictIconStatic(const QRect& rect);
    // The conflict tooltip of a field: shown on the field's icon and control.
    void AddConflictTool(int id, const QString& text);
    void RemoveTool(int id);
    bool HasTool(int id) const { return m_tools.count(id) != 0; }
    QString ToolText(int id) const;
    bool HasToolTipControl() const { return m_toolTipControl; }

    // The conflict icon image (16 x 16) and the drawn icons of the block buttons:
    // 300 Save, 301 Revert, 302 expanded, 303 collapsed, 304 conflict, 305 revert all,
    // 306 save all.
    static QImage BlockIcon(int id);

    // The number of a control's id (objectName "id<number>"), or 0.
    static int IdOf(const QObject* control);

    QFont DefaultFont() const;
    QFont CaptionFont() const;
    QFont ItalicFont() const;

    QNIconButton* SaveButton() const { return m_saveButton; }
    QNIconButton* RevertButton() const { return m_revertButton; }
    QNIconButton* CollapseButton() const { return m_collapseButton; }
    QLabel* CaptionStatic() const { return m_captionStatic; }

    // The block's context menu (collapse, expand): the choice (one of the commands, 0 for
    // none) comes from the menu seam so that tests can answer it.
    using MenuChooser = std::function<int(QNMetadataBlock& block, const QPoint& globalPos)>;
    static MenuChooser SetMenuChooser(MenuChooser chooser);
    void ShowContextMenu(const QPoint& globalPos);

    // --- handlers the block window calls (derived blocks override) ---------------------
    // WM_CREATE: collapse button, caption, tooltip control, CreateFields, ApplyEditable.
    virtual void OnCreate();
    // WM_DESTROY: drops the tooltip control; derived blocks free their controls' pointers
    // and then call the base.
    virtual void OnDestroy();
    // WM_SIZE (through LayOut); the base does nothing.
    virtual void OnSize(int cx, int cy);
    // BlockReload; the base does nothing.
    virtual void OnReload();
    // The Save and Revert buttons; by default SaveChanges and RevertChanges.
    virtual void OnSaveButton();
    virtual void OnRevertButton();
    // Tooltip text for a control: the Save and Revert buttons, else empty.
    virtual QString OnToolTipText(QWidget* tool);
    // Any other event that reaches the block window (a derived block's own messages);
    // true when handled.
    virtual bool OnWindowEvent(QEvent* event);

private:
    friend class QNMetadataBlockWindow;

    void FitCaption();

    int m_captionRightMargin = 20;
    int m_captionLeft;
    int m_labelWidth = MinimumLabelWidth;
    int m_minimumWidth = 0;
    int m_headerRight = 0;
    bool m_headerButtons;
    int m_width = 0;
    QString m_caption;
    QLabel* m_captionStatic = nullptr;
    int m_fullHeight;
    bool m_editable = true;
    SharedImages m_images;
    SharedIds m_imageIds;
    QNIconButton* m_saveButton = nullptr;
    QNIconButton* m_revertButton = nullptr;
    std::map<int, bool> m_modified;
    std::map<int, QLabel*> m_conflictIcons;
    bool m_collapsed = false;
    QNIconButton* m_collapseButton = nullptr;
    bool m_toolTipControl = false;
    std::map<int, QString> m_tools;
    bool m_allFieldsHidden = false;
    QPointer<QWidget> m_parent;
    QWidget* m_window = nullptr;
};

#endif
