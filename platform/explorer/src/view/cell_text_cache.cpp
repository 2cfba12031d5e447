// CellTextCache: laying out once, eliding when a column is too narrow.
#include "view/cell_text_cache.h"

#include <QFontMetrics>
#include <QTransform>

namespace explorer::detail {

// A reference returned here lasts only until the next lookup, which may clear the table or rehash
// it on insert.
const QStaticText& CellTextCache::find(const QString& text) {
    if (const auto found = texts_.constFind(text); found != texts_.constEnd())
        return *found;
    if (texts_.size() >= kMaxTexts)
        texts_.clear();
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), font_);
    return *texts_.insert(text, laid);
}

const QStaticText& CellTextCache::laidOut(const QString& text, const QFont& font, int width) {
    // All entries share one font and the key is the text alone, so a new font must drop them
    // first.
    if (font != font_) {
        texts_.clear();
        font_ = font;
    }
    const QStaticText& whole = find(text);
    if (whole.size().width() <= width)
        return whole;
    // The shortened text is cached under its own string, so each distinct elision takes an entry
    // beside the whole text.
    return find(QFontMetrics(font_).elidedText(text, Qt::ElideRight, width));
}

} // namespace explorer::detail
