#pragma once
// Writes pictures made in memory to files of a private temporary folder.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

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

private:
    QTemporaryDir dir_;
};

// The colour at a point, compared within a tolerance for lossy codecs.
inline bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}
