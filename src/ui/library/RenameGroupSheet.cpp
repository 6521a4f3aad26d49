#include "ui/library/RenameGroupSheet.h"

#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RenameGroupSheet::RenameGroupSheet(const QString &name, QWidget *parent)
    : QDialog(parent)
    , m_name(new QLineEdit(name, this))
    , m_rename(new QPushButton(tr("Rename"), this))
{
    setObjectName(QStringLiteral("rename-group-sheet"));
    setWindowTitle(tr("Rename Group"));
    setWindowModality(Qt::WindowModal);
    auto *title = new QLabel(tr("Rename Group"), this);
    title->setFont(Theme::Font::appHeadline());
    title->setAccessibleName(tr("Rename Group"));
    m_name->setObjectName(QStringLiteral("rename-group-name-field"));
    m_name->setPlaceholderText(tr("Group Name"));
    m_name->setAccessibleName(tr("Group Name"));
    m_name->setFixedWidth(250);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAutoDefault(false);
    m_rename->setObjectName(QStringLiteral("rename-group-confirm-button"));
    m_rename->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_rename, &QPushButton::clicked, this, [this] {
        if (m_name->text().isEmpty())
            return;
        emit renamed(m_name->text());
        accept();
    });
    connect(
        m_name, &QLineEdit::textChanged, this, [this](const QString &text) { m_rename->setEnabled(!text.isEmpty()); });
    m_rename->setEnabled(!name.isEmpty());

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(cancel);
    buttons->addWidget(m_rename);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(m_name, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString RenameGroupSheet::name() const
{
    return m_name->text();
}
