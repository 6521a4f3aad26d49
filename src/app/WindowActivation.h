#pragma once

class QWidget;

// Shows a window, restored when minimised, raised and given the focus.
void bringWindowForward(QWidget &window);
