#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <string>

#include "tests/settings_bytes.h"

namespace zelbrin {

/// Writes `bytes` to the file at `path`, making its folder; false on failure.
inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

/// The bytes of the file at `path`; empty when it cannot be read.
inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The settings file as the program writes it.
inline QByteArray SettingsFileBytes(const QByteArray& items, const QByteArray& table) {
  return QByteArray::fromStdString(test_support::SettingsFileBytes(items.toStdString(),
                                                                   table.toStdString()));
}

inline std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace zelbrin
