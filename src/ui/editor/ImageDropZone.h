#pragma once

#include "ui/editor/RoundedPanel.h"
#include "ui/editor/model/ImageIntake.h"

#include <functional>

class Pasteboard;

// Where an image snippet without a picture gets one: dropped, chosen in a
// file dialog or pasted from the clipboard. Reading and converting run in the
// background; each intake that succeeds hands its image over on the main
// thread, a refusal is handed over too (the caller decides what to say).
class ImageDropZone final : public RoundedPanel
{
    Q_OBJECT

public:
    using Delivery = std::function<void(const ImageIntake::Result &)>;

    ImageDropZone(Pasteboard &pasteboard, Delivery onIntake, QWidget *parent = nullptr);

    // A drag that would be accepted hovers over the zone.
    bool isTargeted() const { return m_isTargeted; }
    void setTargeted(bool targeted);

    void chooseFile();
    void pasteFromClipboard();
    // Takes a drop's data as a drop onto the zone would.
    void takeDrop(const QMimeData &data);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void intake(std::function<ImageIntake::Result()> work);

    Pasteboard &m_pasteboard;
    Delivery m_onIntake;
    bool m_isTargeted = false;
};
