#include "records/file_digest.h"

#include <QCryptographicHash>
#include <QFile>

namespace records {

std::optional<FileDigest> DigestFile(const std::string& path) {
  QFile file(QFile::decodeName(path.c_str()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return std::nullopt;
  return FileDigest{file.size(), hash.result().toHex().toStdString()};
}

}  // namespace records
