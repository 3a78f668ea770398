#include "records/records_target.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cctype>

namespace records {
namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};
constexpr char kNoPassword[] =
    "a password does not belong in the records address: give it in PGPASSWORD or ~/.pgpass (an @ in a user name is "
    "written %40)";
constexpr std::array<std::string_view, 6> kSslModes = {"disable", "allow",     "prefer",
                                                       "require", "verify-ca", "verify-full"};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the URI's %XX escapes; false for a broken escape or an escaped NUL.
bool PercentDecode(std::string_view text, std::string* out, std::string* error) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out->push_back(text[i]);
      continue;
    }
    const bool complete = i + 2 < text.size();
    const int high = complete ? HexValue(text[i + 1]) : -1;
    const int low = complete ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0)) {
      *error = "bad percent escape in the records address";
      return false;
    }
    out->push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

bool ParsePort(const std::string& text, int* port, std::string* error) {
  const bool digits = !text.empty() && text.size() <= 5 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int value = digits ? std::stoi(text) : 0;
  if (value < 1 || value > 65535) {
    *error = "bad port in the records address: " + text;
    return false;
  }
  *port = value;
  return true;
}

// HOST, HOST:PORT, [IPV6] or [IPV6]:PORT, escapes undone.
bool ParseHostAndPort(std::string_view text, ServerAddress* server, std::string* error) {
  if (text.find(',') != std::string_view::npos) {
    *error = "the records address names several hosts; give one";
    return false;
  }
  std::string_view host = text;
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || (close + 1 < text.size() && text[close + 1] != ':')) {
      *error = "bad IPv6 address in the records address";
      return false;
    }
    host = text.substr(1, close - 1);
    if (close + 1 < text.size()) port = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (!PercentDecode(host, &server->host, error)) return false;
  std::string decodedPort;
  if (!PercentDecode(port, &decodedPort, error)) return false;
  return port.empty() || ParsePort(decodedPort, &server->port, error);
}

bool ApplyParameter(const std::string& key, const std::string& value, ServerAddress* server, std::string* error) {
  if (key == "host") {
    server->host = value;
  } else if (key == "port") {
    return ParsePort(value, &server->port, error);
  } else if (key == "user") {
    server->user = value;
  } else if (key == "dbname") {
    server->database = value;
  } else if (key == "sslmode") {
    if (std::find(kSslModes.begin(), kSslModes.end(), value) == kSslModes.end()) {
      *error = "bad sslmode in the records address: " + value;
      return false;
    }
    server->sslMode = value;
  } else if (key == "password") {
    *error = kNoPassword;
    return false;
  } else {
    *error = "the records address has a parameter the tool does not use: " + key;
    return false;
  }
  return true;
}

bool ParseParameters(std::string_view query, ServerAddress* server, std::string* error) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      *error = "bad parameter in the records address: " + std::string(pair);
      return false;
    }
    std::string key, value;
    if (!PercentDecode(pair.substr(0, eq), &key, error) || !PercentDecode(pair.substr(eq + 1), &value, error) ||
        !ApplyParameter(key, value, server, error)) {
      return false;
    }
  }
  return true;
}

// Whether the address names a password: the part before its last "@" holds a
// ":" (USER:PASSWORD@). Asked before the address is split at "/" and "?",
// which a password may hold, so that no part of one is ever taken for a
// host, a port or a parameter (and shown in a message).
bool NamesPassword(std::string_view uri) {
  const std::size_t at = uri.rfind('@');
  return at != std::string_view::npos && uri.substr(0, at).find(':') != std::string_view::npos;
}

bool ParseServerUri(std::string_view uri, ServerAddress* server, std::string* error) {
  if (NamesPassword(uri)) {
    *error = kNoPassword;
    return false;
  }
  const std::size_t queryAt = uri.find('?');
  const std::string_view query = queryAt == std::string_view::npos ? std::string_view() : uri.substr(queryAt + 1);
  const std::string_view rest = uri.substr(0, queryAt);
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);

  std::string_view hostPart = authority;
  if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    if (!PercentDecode(userInfo, &server->user, error)) return false;
    hostPart = authority.substr(at + 1);
  }
  if (!ParseHostAndPort(hostPart, server, error) || !PercentDecode(path, &server->database, error) ||
      !ParseParameters(query, server, error)) {
    return false;
  }
  if (server->database.empty()) {
    *error = "the records address names no database (postgresql://USER@HOST[:PORT]/DB)";
    return false;
  }
  return true;
}

}  // namespace

std::string ServerAddress::Describe() const {
  std::string text = user.empty() ? "" : user + "@";
  text += host.empty() ? "localhost" : host;
  if (port != 0) text += ":" + std::to_string(port);
  return text + "/" + database;
}

std::string DefaultLocalFile() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(folder).filePath(QStringLiteral("qz380test/records.sqlite")).toStdString();
}

bool ParseRecordsTarget(const std::string& address, RecordsTarget* out, std::string* error) {
  RecordsTarget target;
  target.localFile = DefaultLocalFile();
  for (std::string_view scheme : kSchemes) {
    const bool named = address.size() >= scheme.size() &&
                       std::equal(scheme.begin(), scheme.end(), address.begin(), [](char s, char c) {
                         return s == std::tolower(static_cast<unsigned char>(c));
                       });
    if (!named) continue;
    ServerAddress server;
    if (!ParseServerUri(std::string_view(address).substr(scheme.size()), &server, error)) return false;
    target.server = server;
    *out = target;
    return true;
  }
  if (!address.empty()) target.localFile = address;
  *out = target;
  return true;
}

}  // namespace records
