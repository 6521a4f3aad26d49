#include "ui/editor/ImageMetadataRow.h"

#include "ui/editor/model/BackgroundWork.h"
#include "ui/editor/model/ByteCountText.h"
#include "ui/editor/model/ImageIntake.h"
#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel *caption(QPalette::ColorRole role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(Theme::Font::appCaption());
    label->setForegroundRole(role);
    return label;
}

} // namespace

ImageMetadataRow::ImageMetadataRow(std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent)
    , m_size(caption(QPalette::PlaceholderText, this))
    , m_bullet(caption(QPalette::PlaceholderText, this))
    , m_byteCount(caption(QPalette::PlaceholderText, this))
{
    setObjectName(QStringLiteral("image-metadata"));
    m_bullet->setText(QStringLiteral("\u2022"));
    m_bullet->setEnabled(false); // the tertiary colour
    m_size->hide();
    m_bullet->hide();
    auto *remove
        = new QPushButton(Theme::symbol(QStringLiteral("user-trash"), QStyle::SP_TrashIcon), tr("Remove"), this);
    remove->setObjectName(QStringLiteral("image-remove"));
    remove->setAccessibleName(tr("Remove image"));
    remove->setFlat(true);
    Theme::useColor(remove, QPalette::ButtonText, Theme::Color::appValidationError());
    connect(remove, &QPushButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_size);
    layout->addWidget(m_bullet);
    layout->addWidget(m_byteCount);
    layout->addStretch();
    layout->addWidget(remove);
}

void ImageMetadataRow::setData(const std::optional<QByteArray> &data)
{
    if (data == m_data)
        return;
    m_data = data;
    const quint64 generation = ++m_generation;
    m_size->hide();
    m_bullet->hide();
    m_byteCount->setText(data ? byteCountText(data->size()) : QString());
    if (!data)
        return;
    runInBackground(
        this, [bytes = *data] { return ImageIntake::pixelSize(bytes); },
        [this, generation](std::optional<QSize> size) {
            if (generation != m_generation)
                return;
            if (size) {
                m_size->setText(tr("Size: %1 x %2").arg(size->width()).arg(size->height()));
                m_size->show();
                m_bullet->show();
            }
            emit measured();
        });
}

QStringList ImageMetadataRow::texts() const
{
    QStringList shown;
    for (const QLabel *label : {m_size, m_bullet, m_byteCount}) {
        if (!label->isHidden() && !label->text().isEmpty())
            shown << label->text();
    }
    return shown;
}
