// CellTextCache: the laid-out texts of the tree's cells, so that a repaint draws glyphs without shaping
// the same texts again.
#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

namespace explorer::detail {

// GUI thread. Holds at most kMaxTexts texts: values that change (a polled temperature) would otherwise
// pile up; past the bound it starts again, which costs one layout of each shown text.
class CellTextCache {
public:
    // text laid out in font, elided at the right to fit width.
    const QStaticText& laidOut(const QString& text, const QFont& font, int width);

private:
    static constexpr qsizetype kMaxTexts = 4096;
    const QStaticText& find(const QString& text);

    QHash<QString, QStaticText> texts_;
    QFont font_; // the font every text in texts_ is laid out in
};

} // namespace explorer::detail
