// TaskPage: the main window's page (resource 104): banner, headings and the task links. GUI thread only.
#include "shell/task_page.h"

#include "ui/artwork.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

namespace varda {

namespace {

const QRegularExpression& linkPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(\{\{(\w+)\|([^}]*)\}\})"));
    return pattern;
}

QString loadPageTemplate() {
    QFile page(QStringLiteral(":/varda/main_page.html"));
    if (!page.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(page.readAll());
}

} // namespace

TaskPage::TaskPage(QWidget* parent) : QTextBrowser(parent), template_(loadPageTemplate()) {
    setObjectName(QStringLiteral("104"));
    setOpenLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("DALO_FRONT")), bannerImage());

    QRegularExpressionMatchIterator links = linkPattern().globalMatch(template_);
    while (links.hasNext()) {
        const QRegularExpressionMatch link = links.next();
        elements_.push_back({link.captured(1), link.captured(2), false});
    }
    connect(this, &QTextBrowser::anchorClicked, this, &TaskPage::onAnchorClicked);
    render();
}

bool TaskPage::setElementDisabled(const QString& id, bool disabled) {
    for (Element& element : elements_) {
        if (element.id != id)
            continue;
        if (element.disabled != disabled) {
            element.disabled = disabled;
            render();
        }
        return true;
    }
    return false;
}

bool TaskPage::hasElement(const QString& id) const {
    return find(id) != nullptr;
}

bool TaskPage::isElementDisabled(const QString& id) const {
    const Element* element = find(id);
    return element != nullptr && element->disabled;
}

QString TaskPage::elementText(const QString& id) const {
    const Element* element = find(id);
    return element != nullptr ? element->text : QString();
}

QPoint TaskPage::devicesHeadingBottomLeft() const {
    // The page is laid out lazily when first shown; lay it out now at the width it will have.
    document()->setTextWidth(viewport()->width());
    (void)document()->documentLayout()->documentSize();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() != QLatin1String("Devices"))
            continue;
        QTextCursor cursor(block);
        const QRect line = cursorRect(cursor);
        return viewport()->mapTo(this, line.bottomLeft());
    }
    return {};
}

void TaskPage::render() {
    QString html = template_;
    for (const Element& element : elements_) {
        const QString placeholder = QStringLiteral("{{%1|%2}}").arg(element.id, element.text);
        const QString shown =
            element.disabled ? QStringLiteral("<span style=\"color:#808080;\">%1</span>").arg(element.text)
                             : QStringLiteral("<a href=\"#%1\">%2</a>").arg(element.id, element.text);
        html.replace(placeholder, shown);
    }
    setHtml(html);
}

void TaskPage::onAnchorClicked(const QUrl& url) {
    const QString id = url.fragment();
    const Element* element = find(id);
    if (element == nullptr || element->disabled)
        return;
    Q_EMIT linkActivated(id);
}

const TaskPage::Element* TaskPage::find(const QString& id) const {
    for (const Element& element : elements_) {
        if (element.id == id)
            return &element;
    }
    return nullptr;
}

} // namespace varda
