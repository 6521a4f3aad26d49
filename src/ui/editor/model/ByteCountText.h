#pragma once

#include <QString>

// A byte count the way file sizes are shown: decimal units, whole bytes and
// kilobytes, one decimal of megabytes, two of gigabytes ("999 bytes",
// "12 KB", "2.5 MB").
QString byteCountText(qint64 bytes);
