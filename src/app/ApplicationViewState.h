#pragma once

#include <QObject>

#include <array>

// The program-wide view state the menus write and the main windows read:
// which sheet is asked for, and whether the once-per-run launch work ran.
// Never stored. Main thread only.
class ApplicationViewState final : public QObject
{
    Q_OBJECT

public:
    enum class Sheet { Onboarding, Import, Export, Statistics, Help };

    using QObject::QObject;

    bool isShown(Sheet sheet) const { return m_shown[index(sheet)]; }
    void setShown(Sheet sheet, bool shown)
    {
        if (m_shown[index(sheet)] == shown)
            return;
        m_shown[index(sheet)] = shown;
        emit sheetChanged(sheet, shown);
    }

    bool didCompleteInitialLaunch = false;

signals:
    void sheetChanged(ApplicationViewState::Sheet sheet, bool shown);

private:
    static std::size_t index(Sheet sheet) { return static_cast<std::size_t>(sheet); }

    std::array<bool, 5> m_shown {};
};
