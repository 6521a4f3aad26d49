#include "ui/editor/HotkeyRecorderField.h"

#include "ui/library/Theme.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

constexpr int fieldMinimumWidth = 120;
constexpr int fieldMaximumWidth = 160;
constexpr int fieldMinimumHeight = 28;

QFont fieldFont(bool medium)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(Theme::Font::appBody().pointSizeF());
    font.setWeight(medium ? QFont::Medium : QFont::Normal);
    return font;
}

} // namespace

HotkeyRecorderField::HotkeyRecorderField(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("hotkey-recorder-field"));
    setAccessibleName(tr("Keyboard shortcut"));
    setAccessibleDescription(tr("Click to record a keyboard shortcut"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(fieldMinimumWidth);
    setMaximumWidth(fieldMaximumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    display(QString(), false);
}

void HotkeyRecorderField::display(const QString &shortcut, bool recording)
{
    m_shortcut = shortcut;
    m_recording = recording;
    // The text doubles as what a screen reader says as the field's value.
    setText(recording ? tr("Press shortcut...") : shortcut.isEmpty() ? tr("Not set") : shortcut);
    setToolTip(recording ? tr("Recording, press a key combination") : QString());
    update();
}

QSize HotkeyRecorderField::sizeHint() const
{
    const QFontMetrics metrics(fieldFont(true));
    return {std::clamp(metrics.horizontalAdvance(text()) + 24, fieldMinimumWidth, fieldMaximumWidth),
        std::max(fieldMinimumHeight, metrics.height() + 10)};
}

QSize HotkeyRecorderField::minimumSizeHint() const
{
    return {fieldMinimumWidth, fieldMinimumHeight};
}

void HotkeyRecorderField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    QColor fill = m_recording ? accent : secondary;
    fill.setAlphaF(0.1);
    QColor stroke = m_recording ? accent : secondary;
    if (!m_recording)
        stroke.setAlphaF(0.3);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    if (hasFocus()) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    }

    const bool set = !m_recording && !m_shortcut.isEmpty();
    painter.setFont(fieldFont(set));
    QColor textColor = palette().color(QPalette::WindowText);
    if (m_recording)
        textColor = secondary;
    else if (!set)
        textColor.setAlphaF(0.35);
    painter.setPen(textColor);
    painter.drawText(rect(), Qt::AlignCenter, painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 8));
}
