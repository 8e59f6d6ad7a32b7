#pragma once
// Writes pictures made in memory to files of a private temporary folder.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "platform/core/TextCodec.h"

#include <cstdio>

#include <gtest/gtest.h>

#include <ostream>

inline std::ostream& operator<<(std::ostream& os, QSize s) {
    return os << s.width() << "x" << s.height();
}

class TestFiles {
public:
    QString Write(const QString& name, const QByteArray& data) {
        QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // A file whose name is given by its bytes (which need not be valid
    // UTF-8); its path as the program names it (DecodeFileName).
    QString WriteByBytes(const QByteArray& name, const QByteArray& data) {
        const QByteArray path = QFile::encodeName(dir_.path()) + '/' + name;
        std::FILE* f = std::fopen(path.constData(), "wb");
        EXPECT_TRUE(f && std::fwrite(data.constData(), 1, size_t(data.size()), f) ==
                             size_t(data.size()));
        if (f) std::fclose(f);
        return platform::DecodeFileName(path);
    }

private:
    QTemporaryDir dir_;
};

// The colour at a point, compared within a tolerance for lossy codecs.
inline bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}
