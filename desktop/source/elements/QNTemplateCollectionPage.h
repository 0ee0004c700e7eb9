#ifndef QN_UI_QNTEMPLATECOLLECTIONPAGE_H
#define QN_UI_QNTEMPLATECOLLECTIONPAGE_H

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace QN {
class Element;
class Image;
}

class QListWidget;
class QListWidgetItem;
class QMenu;
class QNElementEditorDialog;
class QToolBar;
class QToolButton;

// The one page of the template window: a working set of ready-made elements shown as icons
// (one per element of an active category), and a toolbar with Apply (add the selected
// elements, or all shown ones, to every picture selected in the tray), Add, Edit, Delete and
// Collection (new, load, save the working set as a named element collection). Apply's
// drop-down lists the stored collections: choosing one loads it and applies it at once.
//
// The page owns the elements of its working set. Saving stores copies and leaves the set as
// it is; applying gives each picture new elements of its own, stored at once; editing works on
// a copy held by a picture that never reaches the catalogue. Failures of the collections file
// or the catalogue are shown in a message box; the working set stays as it was.
//
// Control ids (ControlId): element list 20562, toolbar 59392.
class QNTemplateCollectionPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int ListId = 20562;
    static constexpr int ToolbarId = 59392;
    static constexpr int ApplyCommand = 32779;
    static constexpr int AddCommand = 32816;
    static constexpr int EditCommand = 32806;
    static constexpr int DeleteCommand = 32805;
    static constexpr int CollectionCommand = 32807;
    static constexpr int NewCommand = 32846;
    static constexpr int LoadCommand = 32847;
    static constexpr int SaveCommand = 32848;
    static constexpr int FirstCollectionCommand = 500000;
    static constexpr int NoCollectionCommand = 1;
    // The item role that holds the icon index of the element's kind.
    static constexpr int IconIndexRole = Qt::UserRole + 1;

    explicit QNTemplateCollectionPage(QWidget* parent = nullptr);
    ~QNTemplateCollectionPage() override;

    // The page's caption: "UITemplateElementColletionCaption".
    const QString& GetTitle() const { return m_title; }

    // Shows the working set again: the elements of active categories, in order.
    void RefreshList();
    // Replaces the working set by the named collection (empty when there is none).
    void LoadCollection(const std::string& name);
    // Stores the elements under the name; an existing name is replaced only after the user
    // agreed. Failures other than an existing name pass on.
    void SaveCollection(const std::string& name, const std::vector<QN::Element*>& elements);
    // Deletes the working set; with tellPanels the panels refresh afterwards.
    void ClearElements(bool tellPanels);
    std::vector<QN::Element*> GetElements() const { return m_elements; }

    // The commands of the toolbar and of its drop-downs.
    void OnApply();
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnCollection();
    // New, Load or Save of the Collection drop-down.
    void OnCollectionMenu(int command);
    // A command of Apply's drop-down: 500000 + the index of a collection name.
    void OnApplyMenu(int command);
    // The entries of Apply's drop-down: every collection name with its command, or the one
    // "UIDialogTemplateElementCollectionsNone" entry (command 1, which does nothing).
    struct MenuEntry {
        int command;
        QString text;
    };
    std::vector<MenuEntry> ApplyMenuEntries() const;

    // Icon index of an element kind (0 person 4, 1 event 1, 2 location 2, 3 other 3,
    // 4 comment 0); -1 for another kind.
    static int IconIndexOfKind(int kind);
    // The drawn icon of an index (32 x 32).
    static QIcon KindIcon(int index);

    // Tests answer the element editor here (true for OK).
    using EditorRunner = std::function<bool(QNElementEditorDialog&)>;
    static EditorRunner SetEditorRunner(EditorRunner runner);

    QListWidget* ElementList() const { return m_list; }
    QToolBar* ToolBar() const { return m_toolbar; }
    // The toolbar button of a command, or null.
    QToolButton* ButtonOf(int command) const;

    // At least as wide as the toolbar's buttons with their texts, the list above them.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildToolbar();
    QListWidgetItem* AppendItem(QN::Element* element);
    std::vector<QListWidgetItem*> SelectedItems() const;
    static QN::Element* ElementOf(const QListWidgetItem* item);
    static bool IsCategoryActive(const QN::Element* element);
    // Runs a command body; a failure is shown, never let through.
    void Guarded(const std::function<void()>& body);

    QString m_title;
    QListWidget* m_list = nullptr;
    QToolBar* m_toolbar = nullptr;
    QMenu* m_applyMenu = nullptr;
    QMenu* m_collectionMenu = nullptr;
    std::vector<QN::Element*> m_elements;
};

#endif
