#ifndef QN_UI_QNAPPFONTS_H
#define QN_UI_QNAPPFONTS_H

#include <QFont>

#include <string>

// The four fonts the windows use: "DefaultFont" 8 pt, "CaptionFont" 14 pt, "CaptionFont"
// 12 pt bold and "DefaultFont" 8 pt italic. The application object owns one set, fills it at
// start-up and installs it while it lives; windows read the installed set (Installed()). A
// window built without an application object (in tests) finds none and keeps its own fallback.
class QNAppFonts {
public:
    // All four: the Qt application's font.
    QNAppFonts();

    // All four from the configuration.
    void Create();
    // The default and caption fonts again from the configuration (the bold caption and italic
    // fonts keep their faces until the next start).
    void Recreate();

    const QFont& Default() const { return m_default; }
    const QFont& Caption() const { return m_caption; }
    const QFont& BoldCaption() const { return m_boldCaption; }
    const QFont& Italic() const { return m_italic; }

    // The installed set, or null.
    static QNAppFonts* Installed();
    // Installs a set (null removes it); the caller keeps it alive while it is installed.
    static void Install(QNAppFonts* fonts);
    // The installed default font, or the Qt application's font when none is installed.
    static QFont AppDefaultFont();

private:
    // A font from a configured face (UTF-8; empty: the platform's face) and a point size.
    static QFont MakeFont(const std::string& face, int pointSize);

    QFont m_default;
    QFont m_caption;
    QFont m_boldCaption;
    QFont m_italic;
};

#endif
