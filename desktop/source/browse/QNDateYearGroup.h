#ifndef QN_UI_QNDATEYEARGROUP_H
#define QN_UI_QNDATEYEARGROUP_H

#include <vector>

class QLabel;
class QNCaptionStatic;
class QNMonthBar;
class QWidget;

// One year of the date browse panel: an icon, the caption "year - total" and the month bars
// (1 to 12, and 13 when some pictures of the year have no month), shown below the caption
// while the year is expanded. The controls are children of the panel's client window; the
// group deletes them with itself.
class QNDateYearGroup {
public:
    // The year of pictures whose creation year is not set.
    static constexpr int NotSetYear = 9999;
    // Control ids: icon 41000 + year, caption 44000 + year; the not-set year has 43999 and 46999.
    // Those ranges hold the years up to 2998; a later year takes its ids from ranges of their
    // own (icon 70000 + year, caption 80000 + year), so that no two controls share an id.
    static constexpr int IconBaseId = 41000;
    static constexpr int IconLastId = 43999;
    static constexpr int CaptionBaseId = 44000;
    static constexpr int CaptionLastId = 46999;
    static constexpr int LastNarrowYear = IconLastId - IconBaseId - 1;
    static constexpr int LateIconBaseId = 70000;
    static constexpr int LateCaptionBaseId = 80000;
    // Icon resources: expanded, collapsed, not-set year.
    static constexpr int IconExpanded = 302;
    static constexpr int IconCollapsed = 303;
    static constexpr int IconNotSet = 307;
    static constexpr int CollapsedHeight = 23;

    explicit QNDateYearGroup(int year);
    QNDateYearGroup(const QNDateYearGroup&) = delete;
    QNDateYearGroup& operator=(const QNDateYearGroup&) = delete;
    ~QNDateYearGroup();

    static int IconId(int year)
    {
        return year == NotSetYear ? IconLastId
               : year > LastNarrowYear ? LateIconBaseId + year
                                       : IconBaseId + year;
    }
    static int CaptionId(int year)
    {
        return year == NotSetYear ? CaptionLastId
               : year > LastNarrowYear ? LateCaptionBaseId + year
                                       : CaptionBaseId + year;
    }
    // The year of an icon or caption id, or -1 when the id is neither (the other's).
    static int YearOfIconId(int id);
    static int YearOfCaptionId(int id);

    // Appends the bar of the month (before the controls are made); the total grows by count.
    void AddMonth(int month, unsigned count);

    // Makes the bars (hidden), the caption and the icon as children of parent.
    void CreateControls(QWidget* parent, unsigned scale);

    int Year() const { return m_year; }
    unsigned Total() const { return m_total; }
    const std::vector<QNMonthBar*>& Bars() const { return m_bars; }
    // The bar of that month, or null.
    QNMonthBar* Bar(int month) const;
    QNCaptionStatic* Caption() const { return m_caption; }
    QLabel* Icon() const { return m_icon; }
    // The icon resource shown (302, 303 or 307).
    int IconResource() const { return m_iconResource; }

    bool IsExpanded() const { return m_expanded; }
    // Shows or hides the bars, sets the icon; the marks are cleared either way.
    void SetExpanded(bool expanded);
    bool IsHighlighted() const { return m_highlighted; }
    // Red caption when highlighted, black otherwise (repainted).
    void SetHighlighted(bool highlighted);
    void ClearMarks();

    // 23 collapsed; 23 + 10 per bar + 6 expanded.
    int GetHeight() const;
    // Places the controls with the group's top left at (x, y) and the given width.
    void Layout(int x, int y, int width);

private:
    struct MonthCount {
        int month;
        unsigned count;
    };

    void SetIcon(int resource);

    int m_year;
    unsigned m_total = 0;
    std::vector<MonthCount> m_months;
    std::vector<QNMonthBar*> m_bars;
    QNCaptionStatic* m_caption = nullptr;
    QLabel* m_icon = nullptr;
    int m_iconResource = 0;
    bool m_expanded = false;
    bool m_highlighted = false;
    int m_lastY = 0;
    int m_lastWidth = 0;
};

#endif
