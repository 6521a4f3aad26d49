#include "ui/library/AssistiveTypingDialog.h"

#include "expansion/AccessibilityService.h"
#include "ui/library/DialogParts.h"
#include "ui/library/Theme.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Requirement = AccessibilityProvider::Requirement;

struct RequirementText
{
    QString name;
    QString title;
    QString remedy;
};

RequirementText textOf(Requirement requirement)
{
    switch (requirement) {
    case Requirement::DisplayExtensions:
        return {QStringLiteral("display-extensions"), QStringLiteral("Keyboard access is not available"),
            QStringLiteral("Verbatix watches and types keys through the X11 display's RECORD and XTEST extensions, "
                           "which this display does not offer. Log in to an X11 session (not Wayland) to use "
                           "expansion.")};
    case Requirement::AccessibilityBus:
        return {QStringLiteral("accessibility-bus"), QStringLiteral("The accessibility bus is not running"),
            QStringLiteral("Expansion works, but Verbatix cannot recognise password fields. Install the desktop's "
                           "accessibility bus (the at-spi2-core package) and log in again.")};
    case Requirement::SessionAccessibility:
        return {QStringLiteral("session-accessibility"), QStringLiteral("The desktop's accessibility is off"),
            QStringLiteral("Verbatix learns from it which field you type in, so that it never expands in password "
                           "fields. Applications that were already open may need a restart after you turn it on.")};
    }
    return {};
}

QLabel *wrapped(const QString &text, const QFont &font)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace

AssistiveTypingDialog::AssistiveTypingDialog(AccessibilityService &service, QWidget *parent)
    : QDialog(parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("assistive-typing"));
    setWindowTitle(QStringLiteral("Assistive Typing"));
    setFixedWidth(460);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    header->addWidget(wrapped(QStringLiteral("Assistive Typing"), DialogParts::scaled(font(), 1.4, QFont::Bold)));
    header->addStretch();
    header->addWidget(DialogParts::closeButton(*this));
    layout->addLayout(header);
    layout->addWidget(wrapped(QStringLiteral("Verbatix watches typing only to spot abbreviations and never saves it. "
                                             "To expand them in other apps it needs the following."),
        font()));
    layout->addWidget(DialogParts::divider());
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(16);
    layout->addLayout(m_rows);
    layout->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QPushButton *done = buttons->button(QDialogButtonBox::Ok);
    done->setText(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    connect(&m_service, &AccessibilityService::trustRefreshed, this, &AssistiveTypingDialog::showRequirements);
    showRequirements();
}

void AssistiveTypingDialog::showRequirements()
{
    const QList<Requirement> missing = m_service.missingRequirements();
    if (m_shown == missing)
        return;
    m_shown = missing;
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (missing.isEmpty()) {
        QLabel *ready = wrapped(QStringLiteral("✓ Assistive Typing is on."), font());
        ready->setObjectName(QStringLiteral("assistive-typing-ready"));
        Theme::useTextColor(ready, QPalette::WindowText, Theme::Color::appSuccess());
        m_rows->addWidget(ready);
    }
    for (const Requirement requirement : missing) {
        const RequirementText text = textOf(requirement);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("missing-") + text.name);
        row->setAccessibleName(text.title);
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        QLabel *title = wrapped(text.title, Theme::Font::appHeadline());
        Theme::useTextColor(title, QPalette::WindowText, Theme::Color::appWarning());
        rowLayout->addWidget(title);
        rowLayout->addWidget(wrapped(text.remedy, font()));
        if (requirement == Requirement::SessionAccessibility) {
            auto *turnOn = new QPushButton(QStringLiteral("Turn On"));
            turnOn->setObjectName(QStringLiteral("turn-on-accessibility"));
            turnOn->setAutoDefault(false);
            connect(turnOn, &QPushButton::clicked, this, [this] { m_service.requestAccess(); });
            rowLayout->addWidget(turnOn, 0, Qt::AlignLeft);
        }
        m_rows->addWidget(row);
    }
    adjustSize();
}
