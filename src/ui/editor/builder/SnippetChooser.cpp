#include "ui/editor/builder/SnippetChooser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QScreen>
#include <QStringListModel>
#include <QVBoxLayout>

#include <utility>

namespace {

// The list's window: a pop-up that closes on Escape and on a click outside.
class ChooserPopup final : public QFrame
{
public:
    explicit ChooserPopup(QWidget *parent)
        : QFrame(parent, Qt::Popup)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::StyledPanel);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};

} // namespace

SnippetChooser::SnippetChooser(QList<Snippet> snippets, QWidget *parent)
    : QPushButton(QStringLiteral("Choose Snippet..."), parent)
    , m_snippets(std::move(snippets))
{
    setObjectName(QStringLiteral("macro-builder-choose-snippet"));
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &SnippetChooser::open);
}

QListView *SnippetChooser::list() const
{
    return m_list;
}

void SnippetChooser::open()
{
    QStringList titles;
    QStringList abbreviations;
    titles.reserve(m_snippets.size());
    abbreviations.reserve(m_snippets.size());
    for (const Snippet &snippet : std::as_const(m_snippets)) {
        if (snippet.abbreviation.isEmpty())
            continue;
        titles.append(snippet.displayTitle() + QStringLiteral(" (") + snippet.abbreviation + u')');
        abbreviations.append(snippet.abbreviation);
    }

    auto *popup = new ChooserPopup(this);
    m_list = new QListView(popup);
    m_list->setObjectName(QStringLiteral("macro-builder-snippet-list"));
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setModel(new QStringListModel(titles, m_list));
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);

    const auto choose = [this, popup, abbreviations](const QModelIndex &index) {
        if (!index.isValid() || !popup->isVisible())
            return; // a click may both activate and click a row
        const QString abbreviation = abbreviations.value(index.row());
        popup->close();
        emit chosen(abbreviation);
    };
    connect(m_list, &QListView::activated, this, choose);
    connect(m_list, &QListView::clicked, this, choose);

    const int rowHeight = m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) : fontMetrics().height() + 4;
    const int visibleRows = qBound(1, int(titles.size()), 12);
    popup->resize(qMax(width(), 280), visibleRows * rowHeight + 4);
    QPoint below = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        below.setX(qBound(available.left(), below.x(), available.right() - popup->width()));
        if (below.y() + popup->height() > available.bottom())
            below.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
    }
    popup->move(below);
    popup->show();
    m_list->setFocus();
    if (!titles.isEmpty())
        m_list->setCurrentIndex(m_list->model()->index(0, 0));
}
