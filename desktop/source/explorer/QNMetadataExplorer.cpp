#include "explorer/QNMetadataExplorer.h"

#include "commands/QNWriteHold.h"

#include "model/elements/CommentElement.h"
#include "model/elements/Element.h"
#include "model/elements/EventElement.h"
#include "model/definitions/FieldDefinition.h"
#include "model/exceptions/DebugSink.h"
#include "core/ParallelSlices.h"
#include "core/TimeSlice.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "database/DatabaseTransaction.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "model/exceptions/QNException.h"
#include "model/records/ImageRecord.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "elements/QNElementsBlock.h"
#include "metadata/QNBlockModalScope.h"
#include "metadata/QNExplorerHeaderBar.h"
#include "metadata/QNGeneralBlock.h"
#include "tray/QNImageTray.h"
#include "limits/QNLimitsBlock.h"
#include "metadata/QNMetadataBlock.h"
#include "explorer/QNMetadataTree.h"
#include "metadata/QNMetadataView.h"
#include "controls/QNProgressWnd.h"
#include "system/QNPrompt.h"
#include "controls/QNSplitterWnd.h"
#include "system/QNFreedMemory.h"
#include "limits/QNUsagesBlock.h"

#include <QResizeEvent>
#include <QTreeWidgetItemIterator>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <unordered_set>
#include <exception>
#include <memory>
#include <string>

namespace {

QNMetadataExplorer* g_instance = nullptr;

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

} // namespace

QNMetadataExplorer::QNMetadataExplorer(QWidget* parent) : QWidget(parent)
{
    g_instance = this;
    RegisterPanel(this);
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_splitter = new QNSplitterWnd(Qt::Horizontal, this);
    ControlId::Set(m_splitter, SplitterId);
    // The view first: it is the default parent of the blocks that the tree creates.
    m_view = new QNMetadataView;
    m_view->resize(200, 200);
    m_tree = new QNMetadataTree;
    m_tree->resize(200, 200);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_view);
    m_splitter->SetPaneInfo(0, TreeIdealWidth, TreeMinimumWidth);
    m_splitter->SetPaneInfo(1, ViewIdealWidth, ViewMinimumWidth);
    m_splitter->show();

    m_view->ShowBlocks(m_tree->GetSelectedBlocks());
    m_shownItem = m_tree->currentItem();
    // While the catalogue's check holds writes, the blocks are read-only (the status bar says
    // why): an edit begun then could not be stored.
    connect(&QNWriteHold::Instance(), &QNWriteHold::Changed, this, [this](bool) { ApplyEditable(); });
    ApplyEditable();

    m_headerBar = new QNExplorerHeaderBar(this);
    ControlId::Set(m_headerBar, HeaderBarId);
    m_headerBar->show();
    m_view->SetHeaderBar(m_headerBar);
    m_headerBar->SetView(m_view);
    // What the user saved in a block is in the catalogue when its button goes grey, not at
    // the next selection change.
    connect(m_view, &QNMetadataView::BlockSaved, this, [this] { StoreSoon(); });
    connect(m_view, &QNMetadataView::MinimumWidthChanged, this, [this](int) {
        updateGeometry();
        FitPanes();
    });
    // Items opened or closed change what the tree's captions need.
    for (auto signal : {&QTreeWidget::itemExpanded, &QTreeWidget::itemCollapsed})
        connect(m_tree, signal, this, [this](QTreeWidgetItem*) {
            updateGeometry();
            FitPanes();
        });
}

QNMetadataExplorer::~QNMetadataExplorer()
{
    // Edits still pending in the blocks would be lost with the windows: ask first. The boxes
    // get no parent: the windows around the explorer may be going away too.
    try {
        if (m_view && !IsUnchanged())
            AskAndSave(nullptr, true);
        else
            SaveDirtyImages(true);
    } catch (const QNException& e) {
        QNPrompt::ReportException(nullptr, e);
    } catch (...) {
        QNPrompt::ReportUnexpected(nullptr);
    }
    UnregisterPanel(this);
    if (m_view)
        m_view->SetHeaderBar(nullptr);
    // The view goes before the tree so that no block window outlives its block.
    delete m_view;
    m_view = nullptr;
    delete m_tree;
    m_tree = nullptr;
    if (g_instance == this)
        g_instance = nullptr;
}

QNMetadataExplorer* QNMetadataExplorer::Instance() { return g_instance; }

void QNMetadataExplorer::SetEditable(bool editable)
{
    m_wantEditable = editable;
    ApplyEditable();
}

void QNMetadataExplorer::ApplyEditable()
{
    const bool editable = m_wantEditable && !QNWriteHold::IsHeld();
    if (m_view) {
        m_view->SetEditable(editable);
        // The blocks shown now follow as well.
        for (QNMetadataBlock* block : m_view->ShownBlocks())
            if (block)
                block->SetEditable(editable);
        // Read-only blocks need less room than editable ones: the widths seen in the other
        // state no longer hold the panel wide.
        m_viewNeedSeen = 0;
        m_minimumWidthSeen = 0;
        m_view->LayoutBlocks();
        updateGeometry();
    }
    if (m_tree)
        m_tree->SetEditable(editable);
}

bool QNMetadataExplorer::IsUnchanged() { return !m_view || m_view->AreAllBlocksUnchanged(); }

void QNMetadataExplorer::ConfirmSave()
{
    // Windows belong to the user-interface thread: a call from another thread is carried
    // over (and dropped when the explorer is gone by then).
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { ConfirmSave(); }, Qt::QueuedConnection);
        return;
    }
    // A handler of the pane has a box open: its block must not change under it. The question
    // comes with the refresh once the box has closed.
    if (QNBlockModalScope::IsAnyOpen()) {
        DeferRefresh();
        return;
    }
    if (AskAndSave(this) != QMessageBox::Cancel)
        return;
    // The refresh that follows in this turn keeps the blocks; a question without one leaves
    // nothing behind.
    if (!m_keepBlocks)
        QMetaObject::invokeMethod(this, [this] { m_keepBlocks = false; }, Qt::QueuedConnection);
    m_keepBlocks = true;
}

bool QNMetadataExplorer::ConfirmSaveOrKeep()
{
    if (!m_view || IsUnchanged())
        return true;
    // A block's own box is open: its edit is not settled under it.
    if (QNBlockModalScope::IsAnyOpen())
        return false;
    QMessageBox::StandardButton answer;
    {
        QNBlockModalScope scope;
        answer = QNPrompt::AskYesNoCancel(this, Label("UIExplorerConfirmSave"));
    }
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        m_view->SaveAllBlocks();
    else
        m_view->RevertAllBlocks();
    SaveDirtyImages(false);
    return true;
}

QMessageBox::StandardButton QNMetadataExplorer::AskAndSave(QWidget* boxParent, bool atExit)
{
    QMessageBox::StandardButton answer = QMessageBox::No;
    if (m_view) {
        {
            QNBlockModalScope scope;
            // When the explorer goes there is nothing left to keep the edits in.
            answer = atExit ? (QNPrompt::AskYesNo(boxParent, Label("UIExplorerConfirmSave")) ? QMessageBox::Yes
                                                                                           : QMessageBox::No)
                            : QNPrompt::AskYesNoCancel(boxParent, Label("UIExplorerConfirmSave"));
        }
        if (answer == QMessageBox::Cancel)
            return answer;
        if (answer == QMessageBox::Yes)
            m_view->SaveAllBlocks();
        else
            m_view->RevertAllBlocks();
    }
    SaveDirtyImages(atExit);
    return answer;
}

void QNMetadataExplorer::PutBackShownItem()
{
    if (!m_tree || !m_shownItem || m_tree->currentItem() == m_shownItem)
        return;
    // The item may have gone with a rebuild of the tree: only one still in it is selected.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (*it == m_shownItem) {
            const bool blocked = m_tree->blockSignals(true);
            m_tree->setCurrentItem(m_shownItem);
            m_tree->blockSignals(blocked);
            return;
        }
}

bool QNMetadataExplorer::SelectionIsShown() const
{
    QNImageTray* tray = QNImageTray::Instance();
    return tray && tray->SelectedImages() == m_images;
}

bool QNMetadataExplorer::IsUnstored(const Image* image) const
{
    return image && std::find(m_unstoredIds.begin(), m_unstoredIds.end(), image->GetImageId()) !=
                        m_unstoredIds.end();
}

std::vector<Image*> QNMetadataExplorer::PicturesToStore() const
{
    // Only changed pictures are stored: a selection of every picture usually holds a few.
    // Pictures whose edits the user gave up stay out (there are rarely any).
    const std::unordered_set<long> givenUp(m_givenUpIds.begin(), m_givenUpIds.end());
    auto wanted = [&givenUp](const Image* image) {
        return givenUp.empty() || givenUp.count(image->GetImageId()) == 0;
    };
    // An unstored picture is looked up again rather than kept by pointer: it may have been
    // deleted since. A picture no longer cached comes back clean and is left alone. One that
    // the list shows is taken in the list's order, the others after it, each once.
    std::vector<Image*> unstored;
    std::unordered_set<const Image*> unstoredLeft;
    for (long id : m_unstoredIds) {
        try {
            Image* image = ImageManager::Instance().GetImageById(id);
            if (image && image->GetRecord() && image->IsDirty() && wanted(image) && unstoredLeft.insert(image).second)
                unstored.push_back(image);
        } catch (const QNException& e) {
            QN::DebugOutput("Metadata explorer: picture " + std::to_string(id) +
                            " not found again: " + e.GetMessage());
        }
    }
    // A large selection is looked at in slices on several threads (each picture's flags lie
    // elsewhere in memory); the changed ones are then taken in order.
    std::vector<char> dirty(m_images.size(), 0);
    ParallelSlices::Run(m_images.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            dirty[i] = m_images[i] && m_images[i]->GetRecord() && m_images[i]->IsDirty() ? 1 : 0;
    });
    std::vector<Image*> pictures;
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        Image* image = m_images[i];
        if (!dirty[i] || !wanted(image))
            continue;
        if (!unstoredLeft.empty())
            unstoredLeft.erase(image);
        pictures.push_back(image);
    }
    for (Image* image : unstored)
        if (unstoredLeft.count(image) != 0)
            pictures.push_back(image);
    return pictures;
}

void QNMetadataExplorer::StoreSoon()
{
    if (m_storeWaiting)
        return;
    m_storeWaiting = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_storeWaiting = false;
            SaveDirtyImages(false);
        },
        Qt::QueuedConnection);
}

namespace {

std::size_t g_storeSlice = QNMetadataExplorer::NoStoreSliceLimit;

} // namespace

std::size_t QNMetadataExplorer::SetStoreSlice(std::size_t pictures)
{
    const std::size_t previous = g_storeSlice;
    g_storeSlice = std::max<std::size_t>(1, pictures);
    return previous;
}

std::vector<Image*> QNMetadataExplorer::StoreDirty(const std::vector<Image*>& pictures, QString& reason,
                                                   QWidget* progressOwner)
{
    std::vector<Image*> failed;
    TimeSlice slice;
    std::size_t from = StoreSlicePart(pictures, 0, slice, failed, reason);
    if (from >= pictures.size())
        return failed;
    // A very large store keeps the window alive: slices of about the same time, each
    // committed before the events that came meanwhile are handled (no other write joins a
    // transaction that is open), behind a progress window that cannot be closed half-way.
    // Refreshes and tree changes wait for the scope; a store asked for meanwhile runs
    // afterwards.
    m_storing = true;
    try {
        QNBlockModalScope scope;
        std::unique_ptr<QNProgressWnd> progress;
        if (progressOwner) {
            progress = std::make_unique<QNProgressWnd>(progressOwner);
            progress->SetCloseCancels(false);
            progress->BeginModal();
            progress->SetRange(0, static_cast<int>(pictures.size()));
            progress->SetText(Label("UIProgressStoringPictures"));
        }
        for (;;) {
            if (progress) {
                progress->SetPos(static_cast<int>(from));
                progress->PumpMessages();
            }
            if (from >= pictures.size())
                break;
            from = StoreSlicePart(pictures, from, slice, failed, reason);
        }
    } catch (...) {
        m_storing = false;
        throw;
    }
    m_storing = false;
    QNFreedMemory::ReleaseSoonAfter(pictures.size());
    if (m_storeAgain) {
        m_storeAgain = false;
        StoreSoon();
    }
    return failed;
}

std::size_t QNMetadataExplorer::StoreSlicePart(const std::vector<Image*>& pictures, std::size_t from,
                                               TimeSlice& slice, std::vector<Image*>& failed,
                                               QString& reason) const
{
    if (from >= pictures.size())
        return pictures.size();
    slice.Start();
    // One transaction for the slice: each picture's rows go in under a savepoint of their
    // own, so that one that fails leaves the others stored. A failed commit puts every
    // picture of the slice back as unsaved (its flags roll back with its rows). A transaction
    // that cannot begin stores none of the rest.
    std::unique_ptr<DatabaseTransaction> transaction;
    try {
        transaction = std::make_unique<DatabaseTransaction>();
    } catch (const QNException& e) {
        if (reason.isEmpty())
            reason = QString::fromStdString(e.GetMessage());
        failed.insert(failed.end(), pictures.begin() + static_cast<std::ptrdiff_t>(from), pictures.end());
        return pictures.size();
    }
    const std::size_t firstFailed = failed.size();
    QString first;
    const std::size_t limit = from + std::min(g_storeSlice, pictures.size() - from);
    std::size_t at = from;
    while (at < limit) {
        Image* image = pictures[at++];
        QString text;
        bool stored = true;
        try {
            if (image->IsDirty())
                image->Save();
        } catch (const QNException& e) {
            stored = false;
            text = QString::fromStdString(e.GetMessage());
        } catch (const std::exception& e) {
            stored = false;
            text = QString::fromUtf8(e.what());
        } catch (...) {
            stored = false;
            text = QStringLiteral("Unknown exception!");
        }
        if (!stored) {
            failed.push_back(image);
            if (first.isEmpty())
                first = text;
        }
        if (slice.Due())
            break;
    }
    try {
        transaction->Commit();
    } catch (const QNException& e) {
        failed.resize(firstFailed);
        failed.insert(failed.end(), pictures.begin() + static_cast<std::ptrdiff_t>(from),
                      pictures.begin() + static_cast<std::ptrdiff_t>(at));
        if (reason.isEmpty())
            reason = QString::fromStdString(e.GetMessage());
        return at;
    }
    if (reason.isEmpty())
        reason = first;
    return at;
}

std::vector<Image*> QNMetadataExplorer::StoreAndMark(const std::vector<Image*>& pictures, QString& reason,
                                                     QStringList& ids, QWidget* progressOwner)
{
    std::vector<Image*> failed = StoreDirty(pictures, reason, progressOwner);
    m_unstoredIds.clear();
    ids.clear();
    for (Image* image : failed) {
        m_unstoredIds.push_back(image->GetImageId());
        ids << QString::number(image->GetImageId());
    }
    return failed;
}

void QNMetadataExplorer::StoreWithoutAsking() noexcept
{
    try {
        if (m_view && !IsUnchanged())
            m_view->SaveAllBlocks();
    } catch (const QNException& e) {
        QNPrompt::ReportException(nullptr, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(nullptr, e.what());
    }
    SaveDirtyImages(true);
}

bool QNMetadataExplorer::StoreBeforeClose() noexcept
{
    // A close that arrives while a sliced store handles events waits for it to end.
    if (m_storing)
        return false;
    try {
        std::vector<Image*> pictures = PicturesToStore();
        for (;;) {
            QString reason;
            QStringList ids;
            const std::vector<Image*> failed = StoreAndMark(pictures, reason, ids, this);
            if (failed.empty())
                break;
            const QString text = LabelFormatter::Format(Label("UIExplorerSaveFailedAtClose"),
                                                        {ids.join(QStringLiteral(", ")), reason});
            QMessageBox::StandardButton answer;
            {
                QNBlockModalScope scope;
                answer = QNPrompt::Show({this, QMessageBox::Warning, {}, text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                         QMessageBox::Cancel});
            }
            if (answer == QMessageBox::Yes) {
                pictures = failed;
                continue;
            }
            if (answer == QMessageBox::No) {
                // Given up by the user, who was told what goes: not asked again when the
                // explorer goes.
                for (Image* image : failed)
                    m_givenUpIds.push_back(image->GetImageId());
                m_unstoredIds.clear();
                break;
            }
            // Kept, unstored and marked so, in a program that stays open.
            UpdateRootText();
            return false;
        }
        UpdateRootText();
    } catch (const QNException& e) {
        QNBlockModalScope scope;
        QNPrompt::ReportException(this, e);
    } catch (...) {
        QNBlockModalScope scope;
        QNPrompt::ReportUnexpected(this);
    }
    return true;
}

void QNMetadataExplorer::SaveDirtyImages(bool atExit) noexcept
{
    if (m_storing) {
        m_storeAgain = true;
        return;
    }
    try {
        std::vector<Image*> pictures = PicturesToStore();
        for (;;) {
            QString reason;
            QStringList ids;
            // No progress window while the explorer goes: no events are handled then.
            const std::vector<Image*> failed = StoreAndMark(pictures, reason, ids, atExit ? nullptr : this);
            if (failed.empty())
                break;
            const QString text = LabelFormatter::Format(
                Label(atExit ? "UIExplorerSaveFailedAtExit" : "UIExplorerSaveFailed"),
                {ids.join(QStringLiteral(", ")), reason});
            if (atExit) {
                bool again = false;
                {
                    QNBlockModalScope scope;
                    again = QNPrompt::AskYesNo(nullptr, text, {}, QMessageBox::Warning);
                }
                if (again) {
                    pictures = failed;
                    continue;
                }
                // Given up by the user, who was told what goes.
                m_unstoredIds.clear();
                break;
            }
            // The save question and the refresh of one selection change report a failure once.
            const bool reported = std::all_of(failed.begin(), failed.end(), [this](Image* image) {
                return std::find(m_reportedIds.begin(), m_reportedIds.end(), image->GetImageId()) !=
                       m_reportedIds.end();
            });
            if (!reported) {
                {
                    QNBlockModalScope scope;
                    QNPrompt::Error(this, text);
                }
                if (m_reportedIds.empty())
                    QMetaObject::invokeMethod(this, [this] { m_reportedIds.clear(); }, Qt::QueuedConnection);
                m_reportedIds.insert(m_reportedIds.end(), m_unstoredIds.begin(), m_unstoredIds.end());
            }
            break;
        }
        if (!atExit)
            UpdateRootText();
    } catch (const QNException& e) {
        QNBlockModalScope scope;
        QNPrompt::ReportException(atExit ? nullptr : this, e);
    } catch (...) {
        QNBlockModalScope scope;
        QNPrompt::ReportUnexpected(atExit ? nullptr : this);
    }
}

void QNMetadataExplorer::UpdateRootText()
{
    if (!m_tree)
        return;
    // Without pictures that could not be stored no picture needs to be read (a million of them
    // cost a fifth of a second).
    const bool unstored = !m_unstoredIds.empty() &&
                          std::any_of(m_images.begin(), m_images.end(),
                                      [this](const Image* image) { return IsUnstored(image); });
    if (m_images.empty()) {
        m_tree->SetRootText(Label("UIExplorerNoSelection"));
    } else if (m_images.size() > 1) {
        m_tree->SetRootText(Label(unstored ? "UIExplorerMultipleSelectionNotStored"
                                           : "UIExplorerMultipleSelection"));
    } else {
        const QString id = QString::number(m_images.front()->GetImageId());
        m_tree->SetRootText(LabelFormatter::Format(
            Label(unstored ? "UIExplorerImageNumberNotStored" : "UIBlockImageNumber"), {id}));
    }
}

void QNMetadataExplorer::DeferRefresh()
{
    m_refreshWaiting = true;
    QNBlockModalScope::WhenClosed(this, [this] { RunDeferred(); });
}

void QNMetadataExplorer::DeferTreeSelChanged()
{
    m_treeSelWaiting = true;
    QNBlockModalScope::WhenClosed(this, [this] { RunDeferred(); });
}

void QNMetadataExplorer::RunDeferred() noexcept
{
    // A refresh shows the tree's selected blocks as well.
    const bool refresh = m_refreshWaiting;
    const bool treeSel = m_treeSelWaiting && !refresh;
    m_refreshWaiting = false;
    m_treeSelWaiting = false;
    try {
        if (refresh) {
            if (!IsUnchanged())
                ConfirmSave();
            Refresh();
        } else if (treeSel) {
            OnTreeSelChanged();
        }
    } catch (const QNException& e) {
        QNBlockModalScope scope;
        QNPrompt::ReportException(this, e);
    } catch (...) {
        QNBlockModalScope scope;
        QNPrompt::ReportUnexpected(this);
    }
}

void QNMetadataExplorer::Refresh()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
        return;
    }
    if (!m_tree || !m_view)
        return;
    // A box of one of the blocks is open: the blocks stay until it has closed.
    if (QNBlockModalScope::IsAnyOpen()) {
        DeferRefresh();
        return;
    }
    const bool keep = m_keepBlocks;
    m_keepBlocks = false;
    if (keep && !IsUnchanged()) {
        // Cancel on the save question: the blocks and their edits stay while they still show
        // the selection; a selection changed meanwhile cannot be put back from here, so the
        // edits are saved rather than dropped.
        if (SelectionIsShown()) {
            SaveDirtyImages();
            return;
        }
        m_view->SaveAllBlocks();
    }
    SaveDirtyImages();
    QNImageTray* tray = QNImageTray::Instance();
    // The lists of a large selection shown last and of the one shown now go through the
    // blocks: the memory freed on the way goes back once the window is quiet.
    QNFreedMemory::ReleaseSoonAfter(m_images.size());
    m_images.clear();
    // A picture without a record is no catalogue entry any more (a delete that failed half
    // way): its blocks would have nothing to show. The records and ids come in the same pass,
    // so that a large selection reads each picture once; the id is the record's own (what
    // the picture would answer), so each picture is locked once.
    std::vector<ImageRecord*> records;
    std::vector<long> ids;
    if (tray) {
        const std::vector<Image*> selected = tray->SelectedImages();
        // A large selection is read in slices on several threads, then gathered in order.
        std::vector<ImageRecord*> found(selected.size());
        std::vector<long> foundIds(selected.size());
        ParallelSlices::Run(selected.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                if (ImageRecord* record = selected[i] ? selected[i]->GetRecord() : nullptr) {
                    found[i] = record;
                    foundIds[i] = record->GetImageId();
                }
        });
        QNFreedMemory::ReleaseSoonAfter(selected.size());
        m_images.reserve(selected.size());
        records.reserve(selected.size());
        ids.reserve(selected.size());
        for (std::size_t i = 0; i < selected.size(); ++i)
            if (found[i]) {
                m_images.push_back(selected[i]);
                records.push_back(found[i]);
                ids.push_back(foundIds[i]);
            }
    }
    m_view->ClearBlocks();
    m_tree->ClearImageItems();

    QNMetadataBlock* technical = m_tree->GetTechnicalBlock();
    QNGeneralBlock* general = m_tree->GetGeneralBlock();
    QNMetadataBlock* groups = m_tree->GetGroupsBlock();
    QNMetadataBlock* author = m_tree->GetAuthorBlock();
    QNMetadataBlock* distributor = m_tree->GetDistributorBlock();

    // One list of the pictures and one of their ids for all the blocks (a million pictures
    // take 8 MB a list).
    const auto shownImages = std::make_shared<const std::vector<Image*>>(m_images);
    const auto shownIds = std::make_shared<const std::vector<long>>(std::move(ids));
    if (technical)
        technical->ShareImages(shownImages, shownIds);
    if (general)
        general->SetRecords(records);
    // The blocks of categories that are not active are not shown; they still forget the
    // pictures of the last selection.
    if (groups)
        groups->ShareImages(shownImages, shownIds);
    if (author)
        author->ShareImages(shownImages, shownIds);
    if (distributor)
        distributor->ShareImages(shownImages, shownIds);

    UpdateRootText();
    if (!m_images.empty()) {
        if (m_images.size() == 1) {
            AddElementItems(m_images.front());
            // The stored usages and limits of the one picture, each with its own item.
            QNUsagesBlock::AppendBlocksOf(m_images.front(), m_tree);
            QNLimitsBlock::AppendBlocksOf(m_images.front(), m_tree);
        }
        m_view->ShowBlocks(m_tree->GetSelectedBlocks());
    }
    m_shownItem = m_tree->currentItem();
    m_tree->viewport()->update();
    m_view->update();
    updateGeometry();
    FitPanes();
}

void QNMetadataExplorer::AddElementItems(Image* image)
{
    auto* owner = dynamic_cast<QNElementsBlock*>(m_tree->GetElementsBlock());
    if (!owner)
        return;
    // Kind by kind, each in the picture's order.
    auto add = [&](const char* category, const auto& elements) {
        if (!QNMetadataTree::IsCategoryActive(category))
            return;
        for (QN::Element* element : elements)
            if (QNMetadataBlock* block = QNElementsBlock::MakeElementBlock(element, image, owner))
                m_tree->InsertElementItem(block, false);
    };
    add("Person", image->GetPersonElements());
    add("Event", image->GetEventElements());
    add("Location", image->GetLocationElements());
    add("Other", image->GetOtherElements());
    add("Comment", image->GetCommentElements());
}

void QNMetadataExplorer::OnTreeSelChanged()
{
    if (!m_tree || !m_view)
        return;
    // Showing other blocks destroys the windows of those shown: not under an open box.
    if (QNBlockModalScope::IsAnyOpen()) {
        DeferTreeSelChanged();
        return;
    }
    QNImageTray* tray = QNImageTray::Instance();
    if (!tray || tray->GetSelectedCount() == 0)
        return;
    // Cancel keeps the edits and the item whose blocks hold them.
    if (!IsUnchanged() && AskAndSave(this) == QMessageBox::Cancel) {
        PutBackShownItem();
        return;
    }
    m_view->ShowBlocks(m_tree->GetSelectedBlocks());
    m_shownItem = m_tree->currentItem();
}

bool QNMetadataExplorer::event(QEvent* event)
{
    if (const int message = QNBlockEvent::MessageOf(event)) {
        if (message == QNBlockEvent::TreeSelChanged) {
            try {
                OnTreeSelChanged();
            } catch (const QNException& e) {
                QNBlockModalScope scope;
                QNPrompt::ReportException(this, e);
            } catch (...) {
                QNBlockModalScope scope;
                QNPrompt::ReportUnexpected(this);
            }
        }
        return true;
    }
    return QWidget::event(event);
}

int QNMetadataExplorer::TreeContentWidth() const
{
    if (!m_tree)
        return TreeIdealWidth;
    const int frame = 2 * m_tree->frameWidth();
    const int bar = m_tree->verticalScrollBar()->isVisible()
                        ? m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                        : 0;
    return std::max(TreeIdealWidth, static_cast<const QAbstractItemView*>(m_tree)->sizeHintForColumn(0) + frame + bar + 2);
}

int QNMetadataExplorer::ViewNeed() const
{
    m_viewNeedSeen = std::max({m_viewNeedSeen, static_cast<int>(ViewMinimumWidth),
                               m_view ? m_view->GetMinimumWidth() : 0});
    return m_viewNeedSeen;
}

QSize QNMetadataExplorer::sizeHint() const
{
    const int width = TreeContentWidth() + QNSplitterWnd::BarWidth + std::max(ViewIdealWidth, ViewNeed());
    return {std::max(width, m_headerBar->CaptionWidth()), m_headerBar->PreferredHeight() + 400};
}

QSize QNMetadataExplorer::minimumSizeHint() const
{
    // The tree's captions whole (a long element text only up to a cap), beside the blocks.
    // Like the blocks' need, the least width only grows: the panel beside the tray keeps its
    // width from one selection to the next.
    const int tree = std::max(static_cast<int>(TreeMinimumWidth),
                              std::min(TreeContentWidth(), static_cast<int>(TreeCaptionCap)));
    m_minimumWidthSeen = std::max(m_minimumWidthSeen, tree + QNSplitterWnd::BarWidth + ViewNeed());
    return {m_minimumWidthSeen, m_headerBar->PreferredHeight() + 100};
}

void QNMetadataExplorer::FitPanes()
{
    if (!m_splitter || !m_tree || !m_view)
        return;
    const int cx = width();
    const int viewNeed = ViewNeed();
    m_splitter->SetPaneInfo(1, std::max(ViewIdealWidth, viewNeed), viewNeed);
    const QList<int> sizes = m_splitter->sizes();
    const int current = sizes.isEmpty() ? m_splitter->PaneIdeal(0) : sizes[0];
    // What the tree may take while the view keeps what its blocks need; for its captions it
    // grows up to half the explorer at most (a long comment must not squeeze the blocks).
    const int panes = cx - QNSplitterWnd::BarWidth;
    const int room = panes - viewNeed;
    int tree = current;
    const int wanted = std::min(TreeContentWidth(), std::max(TreeIdealWidth, panes / 2));
    if (tree < wanted && room > tree)
        tree = std::min(wanted, room);
    if (tree > room)
        tree = std::max(TreeMinimumWidth, room);
    if (tree != current) {
        m_splitter->SetPaneInfo(0, tree, m_splitter->PaneMinimum(0));
        m_splitter->RecalcLayout();
    }
}

void QNMetadataExplorer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = width();
    const int cy = height();
    const int header = m_headerBar->PreferredHeight();
    m_headerBar->setGeometry(0, 0, cx, header);
    m_splitter->setGeometry(0, header, cx, std::max(0, cy - header));
    FitPanes();
}
