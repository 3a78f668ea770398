#include "records/file_digest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace records {

std::optional<FileDigest> DigestFile(const std::string& path) {
  const QString name = QString::fromStdString(path);
  // Only a regular file: opening a named pipe would wait for a writer for ever.
  if (!QFileInfo(name).isFile()) return std::nullopt;
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return std::nullopt;
  return FileDigest{file.size(), hash.result().toHex().toStdString()};
}

}  // namespace records
