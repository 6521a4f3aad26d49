#pragma once

#include <QWidget>

// Stands in for the preferences window until it is built.
class PreferencesPlaceholder final : public QWidget
{
    Q_OBJECT

public:
    explicit PreferencesPlaceholder(QWidget *parent = nullptr);
};
