// Takes the addresses handed to the desktop for a scheme while it lives.
#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <ostream>
#include <vector>

class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  explicit UrlRecorder(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(scheme_); }
  Q_INVOKABLE void Open(const QUrl& url) { opened.push_back(url); }
  std::vector<QUrl> opened;

 private:
  QString scheme_;
};

inline void PrintTo(const QUrl& url, std::ostream* os) { *os << url.toString().toStdString(); }
