// Icon files written byte by byte for the file tests, beyond what the document can hold.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

#include "icon/ov_IcoClass.h"

inline QByteArray Contents(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The image count of an icon file's header.
inline int ImagesIn(const QString& name) {
  const QByteArray head = Contents(name).left(6);
  return head.size() == 6 ? (uchar(head[4]) | uchar(head[5]) << 8) : -1;
}

// An icon file of n 16 x 16 images; the first colour byte of image k is k.
inline void WriteImages(const QString& name, int n) {
  TZmIcon one;
  std::vector<BYTE> bytes;
  ASSERT_TRUE(one.AddImage(16, 16, 24) && one.SaveToMemory(bytes));
  const QByteArray block(reinterpret_cast<const char*>(bytes.data()) + 22, int(bytes.size()) - 22);
  QByteArray out;
  auto put = [&out](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) out.append(char(v >> (8 * i)));
  };
  put(0, 2);
  put(1, 2);
  put(std::uint32_t(n), 2);
  for (int k = 0; k < n; ++k) {
    put(16 | 16 << 8, 2);
    put(0, 2);
    put(1, 2);
    put(24, 2);
    put(std::uint32_t(block.size()), 4);
    put(std::uint32_t(6 + 16 * n + k * block.size()), 4);
  }
  for (int k = 0; k < n; ++k) out.append(block).data()[out.size() - block.size() + 40] = char(k);
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(out);
}
