#pragma once

// A picture of one colour as PNG bytes, for proofs and icons in tests.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace finance::testing {

inline QByteArray solidPng(QSize size, QColor colour = QColor(0x40, 0x9e, 0xff),
                           QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace finance::testing
