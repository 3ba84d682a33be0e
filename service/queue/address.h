// SPDX-License-Identifier: MIT
// Address: where a broker is and who we are there, from an AMQP URI.
//
//   amqp://USER:PASSWORD@HOST:PORT/VHOST?heartbeat=SECONDS     amqps for TLS
//
// All may be left out: guest, localhost, port 5672 (5671), the virtual host "/", 30 seconds. Reserved
// characters are written with %. Nothing that is thrown or returned for messages holds the password.
#pragma once

#include <string>

namespace queue {

struct Address {
  bool tls = false;
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  std::string virtualHost;
  int heartbeat = 30;  // seconds, 0 for none

  // For messages: "amqps://user@host:5671/vhost".
  [[nodiscard]] std::string Name() const;
};

// Throws jobs::Error with `place` for a text that is no such address.
[[nodiscard]] Address ParseAddress(const std::string& text, const std::string& place);

// The address that stands on the first line of a file. Throws jobs::Error when the file cannot be read, when
// it is a regular file that others than its owner and its group may read or write, or when it holds no
// address.
[[nodiscard]] Address ReadAddressFile(const std::string& path);

}  // namespace queue
