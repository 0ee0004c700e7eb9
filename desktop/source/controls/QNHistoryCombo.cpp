/*
 * Loads a combo's recent entries from the settings, keeps the newest on top and writes them back.
 * LoadHistory must come first, since it sets the section and prefix without which SaveHistory
 * returns at once and AddToHistory merely appends. Texts added in between collect in m_added.
 * SaveHistory merges them with the list as stored at that moment, writes the result, clears
 * m_added and brings the visible items into line.
 */
#include "controls/QNHistoryCombo.h"

#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>

namespace {

// Keys are removed from the end of a list up to this index at most.
constexpr int LastRemovableIndex = 999;

QString EntryKey(const QString& prefix, int index) { return prefix + QString::number(index); }

} // namespace

QNHistoryCombo::QNHistoryCombo(bool allowSort, QWidget* parent)
    : QNAutoCompleteCombo(parent), m_allowSort(allowSort)
{
}

QNHistoryCombo::~QNHistoryCombo() = default;

QStringList QNHistoryCombo::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

// With the prefix CameraCombo and no lastKey the value lies under "CameraCombo", beside the
// entries "CameraCombo0" onwards.
QString QNHistoryCombo::LastValueKey() const
{
    if (!m_lastKey.isEmpty())
        return m_lastKey;
    if (!m_keyPrefix.isEmpty())
        return m_keyPrefix;
    return QStringLiteral("Last");
}

QStringList QNHistoryCombo::ReadEntries(const QString& section, const QString& keyPrefix,
                                        QString* lastRead)
{
    QSettings settings;
    settings.beginGroup(section);
    QStringList entries;
    QString value;
    for (int i = 0; i < MaxEntries; ++i) {
        value = settings.value(EntryKey(keyPrefix, i)).toString();
        if (value.isEmpty())
            break;
        entries << value;
    }
    // With fewer than MaxEntries stored this is the empty value that ended the loop; with a full
    // list it is the fifth entry.
    if (lastRead)
        *lastRead = value;
    return entries;
}

QString QNHistoryCombo::LoadHistory(const QString& section, const QString& keyPrefix,
                                    bool saveLast, const QString& lastKey)
{
    if (section.isEmpty() || keyPrefix.isEmpty())
        return {};
    m_section = section;
    m_keyPrefix = keyPrefix;
    m_lastKey = lastKey;
    m_saveLast = saveLast;
    m_added.clear();

    QString lastRead;
    for (const QString& entry : ReadEntries(section, keyPrefix, &lastRead))
        AddString(entry);

    if (m_saveLast) {
        QSettings settings;
        settings.beginGroup(section);
        lastRead = settings.value(LastValueKey()).toString();
        if (!lastRead.isEmpty()) {
            const int index = FindStringExact(-1, lastRead);
            if (index >= 0)
                setCurrentIndex(index);
            else if (isEditable())
                setEditText(lastRead);
        }
    }
    return lastRead;
}

int QNHistoryCombo::AddToHistory(const QString& text)
{
    if (m_section.isEmpty() || m_keyPrefix.isEmpty())
        return AddString(text);
    const QString entry = text.trimmed();
    // An empty entry would end the stored list early on the next load.
    if (entry.isEmpty())
        return -1;
    insertItem(0, entry);
    // From the end down, so a removal does not shift the indexes still to come; index 0 is the new
    // item. A, B, C with B added becomes B, A, B, C and then B, A, C.
    for (int i = count() - 1; i > 0; --i) {
        if (itemText(i) == entry)
            removeItem(i);
    }
    while (count() > m_maxEntries)
        removeItem(count() - 1);
    m_added.removeAll(entry);
    m_added.prepend(entry);
    setCurrentIndex(0);
    return 0;
}

void QNHistoryCombo::SaveHistory(bool addCurrent)
{
    if (m_section.isEmpty())
        return;
    if (addCurrent) {
        const QString current = currentText().trimmed();
        if (!current.isEmpty())
            AddToHistory(current);
    }

    // What another combo on the same keys saved since this one loaded stays: this combo's own
    // new texts go on top of the list as it is stored now, then its other items.
    QStringList merged;
    auto take = [&merged](const QString& entry) {
        if (!entry.isEmpty() && !merged.contains(entry))
            merged << entry;
    };
    // The order of the three loops decides who keeps a place: with X added here and Y, A, B, C, D
    // stored, the result is X, Y, A, B, C and D drops off.
    for (const QString& entry : m_added)
        take(entry);
    for (const QString& entry : ReadEntries(m_section, m_keyPrefix, nullptr))
        take(entry);
    for (const QString& entry : Items())
        take(entry);
    while (merged.size() > m_maxEntries)
        merged.removeLast();

    {
        QSettings settings;
        settings.beginGroup(m_section);
        const int n = static_cast<int>(merged.size());
        for (int i = 0; i < n; ++i)
            settings.setValue(EntryKey(m_keyPrefix, i), merged.at(i));
        // Clears what a longer list left behind: with three entries written and five stored
        // before, keys 3 and 4 go and the empty key 5 ends the loop.
        for (int i = n; i <= LastRemovableIndex; ++i) {
            const QString key = EntryKey(m_keyPrefix, i);
            if (settings.value(key).toString().isEmpty()) {
                settings.remove(key);
                break;
            }
            settings.remove(key);
        }
        if (m_saveLast)
            settings.setValue(LastValueKey(), currentText());
        settings.endGroup();
        settings.sync();
    }
    m_added.clear();

    // The list shows what is stored now; the text and selection stay.
    if (merged != Items()) {
        const QString text = currentText();
        const QSignalBlocker quiet(this);
        clear();
        for (const QString& entry : merged)
            addItem(entry);
        // Selecting an item overwrites the edit text, so the kept text is put back last; signals
        // are blocked meanwhile, so the host sees no change of its value.
        setCurrentIndex(FindStringExact(-1, text));
        if (isEditable())
            setEditText(text);
    }
}
