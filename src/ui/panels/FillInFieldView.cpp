#include "ui/panels/FillInFieldView.h"

#include "expansion/FillInFieldViewModel.h"
#include "ui/library/Theme.h"
#include "ui/panels/PanelStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int pixelsPerWidthUnit = 10;
constexpr int pixelsPerRow = 20;
constexpr qint64 defaultRows = 3;

template <typename... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};

QSize availableScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableSize() : QSize(1024, 768);
}

} // namespace

FillInFieldView::FillInFieldView(FillInFieldViewModel &field, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fill-in-row"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *name = new QLabel(field.name(), this);
    name->setObjectName(QStringLiteral("fill-in-field-name"));
    name->setFont(PanelStyle::subheadline());
    Theme::useSecondaryText(name);
    layout->addWidget(name);
    m_control = makeControl(field);
    m_control->setAccessibleName(field.name());
    layout->addWidget(m_control);
}

QWidget *FillInFieldView::makeControl(FillInFieldViewModel &field)
{
    const QSize screen = availableScreenSize();
    return std::visit(Overloaded {
                          [&](const FillInField::SingleLine &line) -> QWidget * {
                              auto *edit = new QLineEdit(field.value(), this);
                              edit->setObjectName(QStringLiteral("fill-in-text-field"));
                              edit->setAccessibleDescription(QStringLiteral("Enter a value for ") + field.name());
                              if (const std::optional<int> width = maximumWidth(line.width, screen.width()))
                                  edit->setMaximumWidth(*width);
                              connect(edit, &QLineEdit::textEdited, &field, &FillInFieldViewModel::setValue);
                              return edit;
                          },
                          [&](const FillInField::MultiLine &area) -> QWidget * {
                              auto *edit = new QPlainTextEdit(field.value(), this);
                              edit->setObjectName(QStringLiteral("fill-in-text-area"));
                              edit->setAccessibleDescription(QStringLiteral("Enter text for ") + field.name());
                              edit->setTabChangesFocus(true);
                              edit->setMinimumHeight(minimumHeight(area.rows, screen.height()));
                              connect(edit, &QPlainTextEdit::textChanged, &field,
                                  [edit, &field] { field.setValue(edit->toPlainText()); });
                              return edit;
                          },
                          [&](const FillInField::Dropdown &dropdown) -> QWidget * {
                              auto *box = new QComboBox(this);
                              box->setObjectName(QStringLiteral("fill-in-dropdown"));
                              box->addItems(dropdown.options);
                              // A value that is none of the options is shown as it is.
                              if (!dropdown.options.contains(field.value()))
                                  box->insertItem(0, field.value());
                              box->setCurrentText(field.value());
                              box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
                              connect(box, &QComboBox::currentTextChanged, &field, &FillInFieldViewModel::setValue);
                              return box;
                          },
                          [&](const FillInField::Checkbox &) -> QWidget * {
                              auto *box = new QCheckBox(field.name(), this);
                              box->setObjectName(QStringLiteral("fill-in-checkbox"));
                              box->setChecked(field.isOn());
                              connect(box, &QCheckBox::toggled, &field, [&field](bool on) {
                                  field.setValue(on ? QStringLiteral("true") : QStringLiteral("false"));
                              });
                              return box;
                          },
                      },
        field.type());
}

std::optional<int> FillInFieldView::maximumWidth(std::optional<qint64> width, int screenWidth)
{
    if (!width || *width <= 0)
        return std::nullopt;
    // Compared before multiplying, so that no width overflows.
    if (*width > screenWidth / pixelsPerWidthUnit)
        return screenWidth;
    return int(*width) * pixelsPerWidthUnit;
}

int FillInFieldView::minimumHeight(std::optional<qint64> rows, int screenHeight)
{
    const qint64 asked = rows && *rows > 0 ? *rows : defaultRows;
    if (asked > screenHeight / pixelsPerRow)
        return screenHeight;
    return int(asked) * pixelsPerRow;
}
