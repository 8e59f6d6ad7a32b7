#pragma once
// Stands in for the desktop's default applications while it lives: every file
// URL the program asks the desktop to open is kept here instead.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class OpenedUrls : public QObject {
    Q_OBJECT

public:
    OpenedUrls() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler("file"); }

    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};
