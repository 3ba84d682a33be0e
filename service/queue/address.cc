// SPDX-License-Identifier: MIT
// The library takes the address apart. What it does not know, the query, is cut off before.
#include "address.h"

#include "jobs/error.h"
#include "jobs/folder.h"
#include "rabbitmq.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

namespace queue {

namespace {

constexpr std::size_t kLongestAddress = 4096;
constexpr int kLongestHeartbeat = 3600;

[[noreturn]] void Refuse(const std::string& place, const std::string& text) {
  throw jobs::Error(jobs::ErrorKind::kInput, place, text);
}

// The value of "heartbeat=N", the only setting of the query.
int HeartbeatOf(std::string_view query, const std::string& place) {
  constexpr std::string_view kName = "heartbeat=";
  int seconds = -1;
  if (query.substr(0, kName.size()) == kName) {
    const std::string_view digits = query.substr(kName.size());
    const auto end = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (end.ec != std::errc() || end.ptr != digits.data() + digits.size()) seconds = -1;
  }
  if (seconds < 0 || seconds > kLongestHeartbeat) {
    Refuse(place, "the address may have heartbeat=SECONDS behind the question mark, 0 to 3600, and no more");
  }
  return seconds;
}

// The first line of what is in the file, without white space around it.
std::string FirstLine(int fd, const std::string& path) {
  std::string text(kLongestAddress + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t length = read(fd, text.data() + size, text.size() - size);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0) throw jobs::Error::OfSystem(jobs::ErrorKind::kInput, path, "cannot read the file");
    if (length == 0) break;
    size += static_cast<std::size_t>(length);
  }
  text.resize(size);
  text = text.substr(0, text.find('\n'));
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) Refuse(path, "the first line holds no address of a broker");
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string Address::Name() const {
  const std::string named = host.find(':') == std::string::npos ? host : "[" + host + "]";
  return std::string(tls ? "amqps" : "amqp") + "://" + user + "@" + named + ":" + std::to_string(port) +
         (virtualHost == "/" ? "" : "/" + virtualHost);
}

Address ParseAddress(const std::string& text, const std::string& place) {
  if (text.size() > kLongestAddress) Refuse(place, "the address is longer than 4096 characters");
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; })) {
    Refuse(place, "the address has white space or control characters, which are written with %");
  }
  Address address;
  const std::size_t query = text.find('?');
  if (query != std::string::npos)
    address.heartbeat = HeartbeatOf(std::string_view(text).substr(query + 1), place);
  std::vector<char> cut(text.begin(),
                        text.begin() + static_cast<std::ptrdiff_t>(std::min(query, text.size())));
  cut.push_back('\0');
  amqp_connection_info parts = {};
  amqp_default_connection_info(&parts);
  if (amqp_parse_url(cut.data(), &parts) != AMQP_STATUS_OK || *parts.host == '\0' || parts.port < 1 ||
      parts.port > 65535) {
    Refuse(place, "no address of a broker, such as amqps://USER:PASSWORD@HOST/VHOST");
  }
  address.tls = parts.ssl != 0;
  address.host = parts.host;
  address.port = parts.port;
  address.user = parts.user;
  address.password = parts.password;
  // A slash at the end means what its absence means.
  address.virtualHost = *parts.vhost == '\0' ? "/" : parts.vhost;
  return address;
}

Address ReadAddressFile(const std::string& path) {
  if (path.find("://") != std::string::npos)
    Refuse("--amqp-file",
           "takes the name of a file; everybody on this machine can read an address given here");
  const jobs::OpenDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status = {};
  if (file.get() < 0 || fstat(file.get(), &status) != 0) {
    throw jobs::Error::OfSystem(jobs::ErrorKind::kInput, path, "");
  }
  if (S_ISREG(status.st_mode) && (status.st_mode & (S_IROTH | S_IWOTH)) != 0) {
    Refuse(path, "everybody on this machine may open the file, which holds a password: chmod o-rw");
  }
  return ParseAddress(FirstLine(file.get(), path), path);
}

}  // namespace queue
