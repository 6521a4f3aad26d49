#include "ui/panels/PreferenceControls.h"

#include "ui/library/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The platform's own interfaces, with the value this program gives and the
// hiding of repeated captions on top.
class PreferenceAccessible final : public QAccessibleWidget
{
public:
    PreferenceAccessible(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            if (auto *toggle = qobject_cast<PreferenceSwitch *>(widget()); toggle && toggle->reportsOnOff())
                return toggle->isChecked() ? QStringLiteral("On") : QStringLiteral("Off");
            if (auto *button = qobject_cast<ValueButton *>(widget()))
                return button->accessibleValue();
        }
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (auto *button = qobject_cast<QAbstractButton *>(widget()))
                return button->text();
            if (auto *label = qobject_cast<QLabel *>(widget()))
                return label->text();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (auto *toggle = qobject_cast<QAbstractButton *>(widget()); toggle && toggle->isCheckable()) {
            state.checkable = true;
            state.checked = toggle->isChecked();
        }
        if (auto *caption = qobject_cast<PreferenceCaption *>(widget());
            caption && caption->isHiddenFromAccessibility())
            state.invisible = true;
        return state;
    }

    QStringList actionNames() const override
    {
        if (qobject_cast<QAbstractButton *>(widget()))
            return {qobject_cast<QAbstractButton *>(widget())->isCheckable() ? toggleAction() : pressAction()};
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        auto *button = qobject_cast<QAbstractButton *>(widget());
        if (button && (action == toggleAction() || action == pressAction()))
            button->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *preferenceAccessible(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("PreferenceSwitch"))
        return new PreferenceAccessible(widget, QAccessible::CheckBox);
    if (className == QLatin1String("PreferenceCaption"))
        return new PreferenceAccessible(widget, QAccessible::StaticText);
    if (className == QLatin1String("ValueButton"))
        return new PreferenceAccessible(widget, QAccessible::Button);
    return nullptr;
}

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(preferenceAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

PreferenceSwitch::PreferenceSwitch(const QString &title, const QString &name, QWidget *parent)
    : QCheckBox(title, parent)
{
    installAccessibility();
    setObjectName(name);
}

void PreferenceSwitch::showValue(bool on)
{
    const QSignalBlocker blocker(this);
    setChecked(on);
}

PreferenceCaption::PreferenceCaption(const QString &text, const QString &name, QWidget *parent)
    : QLabel(text, parent)
{
    installAccessibility();
    setObjectName(name);
    setWordWrap(true);
    setFont(Theme::Font::appCaption());
    setForegroundRole(QPalette::PlaceholderText);
}

PreferenceForm::PreferenceForm(const QString &name, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(name);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    m_sections = new QVBoxLayout(content);
    setWidget(content);
}

QVBoxLayout *PreferenceForm::addSection(const QString &title, const QString &name)
{
    auto *section = new QGroupBox(title);
    section->setObjectName(name);
    auto *rows = new QVBoxLayout(section);
    m_sections->addWidget(section);
    return rows;
}

void PreferenceForm::addPickerRow(QVBoxLayout *section, const QString &label, QComboBox *picker)
{
    auto *row = new QHBoxLayout;
    auto *title = new QLabel(label);
    title->setBuddy(picker);
    picker->setAccessibleName(label);
    row->addWidget(title);
    row->addStretch();
    row->addWidget(picker);
    section->addLayout(row);
}

void PreferenceForm::finish(QWidget *tab)
{
    m_sections->addStretch();
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
}

QSize PreferenceForm::contentSize(int width) const
{
    const QWidget *content = widget();
    const int frame = 2 * frameWidth();
    const int fitted = std::max(width - frame, content->minimumSizeHint().width());
    const int height = content->hasHeightForWidth() ? content->heightForWidth(fitted) : content->sizeHint().height();
    return QSize(fitted, height) + QSize(frame, frame);
}

ValueButton::ValueButton(const QString &name, QWidget *parent)
    : QPushButton(parent)
{
    installAccessibility();
    setObjectName(name);
}

void ValueButton::setAccessibleValue(const QString &value)
{
    if (m_accessibleValue == value)
        return;
    m_accessibleValue = value;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}
