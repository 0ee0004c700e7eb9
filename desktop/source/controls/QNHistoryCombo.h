#ifndef QN_UI_QNHISTORYCOMBO_H
#define QN_UI_QNHISTORYCOMBO_H

#include "controls/QNAutoCompleteCombo.h"

#include <QString>
#include <QStringList>

// A QNAutoCompleteCombo that remembers its most recent entries (at most five, newest first)
// in the program's settings, under the group (section) and key prefix its host chooses:
// "<prefix>0" to "<prefix>4"; reading stops at the first missing or empty key.
//
//     m_camera = new QNHistoryCombo(false, this);
//     m_camera->setEditable(true);
//     m_camera->LoadHistory("Settings", "CameraCombo", false);
//     ...
//     m_camera->SaveHistory(true);  // the typed text becomes entry 0
//
// Several combos may share one prefix (two windows open at once): each save reads the stored
// list again and puts only the texts this combo added since then on top of it, so no combo
// drops what another one saved in between.
class QNHistoryCombo : public QNAutoCompleteCombo {
    Q_OBJECT

public:
    static constexpr int MaxEntries = 5;

    // Without allowSort the combo is never sorted, so entries keep the history order.
    explicit QNHistoryCombo(bool allowSort = false, QWidget* parent = nullptr);
    ~QNHistoryCombo() override;

    // Loads the entries and, with saveLast, the last value (key lastKey; when that is empty
    // the prefix itself; when that is empty too "Last"): an item equal to it is selected, or
    // an editable combo shows it as its text. An empty section or prefix changes nothing and
    // gives an empty text. Returns the last text read.
    QString LoadHistory(const QString& section, const QString& keyPrefix, bool saveLast,
                        const QString& lastKey = {});
    // Writes the entries (and the last value with saveLast); with addCurrent the combo's
    // trimmed text is added first when it is not empty. Keys beyond the list are removed.
    void SaveHistory(bool addCurrent);
    // Puts the trimmed text at the top, drops a later equal item (case counts) and items beyond
    // the fifth, selects it and returns 0. Without a section or prefix the text is only
    // appended, and its index returned.
    int AddToHistory(const QString& text);

    QStringList Items() const;
    const QString& Section() const { return m_section; }
    const QString& KeyPrefix() const { return m_keyPrefix; }

    // Sorting is possible only for a combo that allows it.
    void SetSorted(bool sorted) { QNAutoCompleteCombo::SetSorted(sorted && m_allowSort); }

private:
    QString LastValueKey() const;
    static QStringList ReadEntries(const QString& section, const QString& keyPrefix, QString* lastRead);

    QString m_section;
    QString m_keyPrefix;
    QString m_lastKey;
    bool m_saveLast = true;
    const int m_maxEntries = MaxEntries;
    bool m_allowSort = false;
    // Texts this combo put on top since it last loaded or saved, newest first.
    QStringList m_added;
};

#endif
