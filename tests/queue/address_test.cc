// SPDX-License-Identifier: MIT
// Addresses of brokers: read, refused, and never told with their password.
#include "queue/address.h"

#include "jobs/error.h"

#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

using queue::Address;
using queue::ParseAddress;

TEST(BrokerAddress, HasAllItsParts) {
  const Address address = ParseAddress("amqps://u%40x:p%2F%3A@broker.example:1234/v%2Fh?heartbeat=7", "here");
  EXPECT_TRUE(address.tls);
  EXPECT_EQ(address.user, "u@x");
  EXPECT_EQ(address.password, "p/:");
  EXPECT_EQ(address.host, "broker.example");
  EXPECT_EQ(address.port, 1234);
  EXPECT_EQ(address.virtualHost, "v/h");
  EXPECT_EQ(address.heartbeat, 7);
  EXPECT_EQ(address.Name(), "amqps://u@x@broker.example:1234/v/h");
}

TEST(BrokerAddress, PartsThatAreLeftOutHaveTheirDefaults) {
  struct {
    const char* text;
    const char* name;
  } const cases[] = {
      {"amqp://", "amqp://guest@localhost:5672"},
      {"amqps://u:p@:99", "amqps://u@localhost:99"},
      {"amqp://h", "amqp://guest@h:5672"},
      {"amqps://h", "amqps://guest@h:5671"},
      {"amqp://h/", "amqp://guest@h:5672"},
      {"amqp://u:p@h/%2F", "amqp://u@h:5672"},
      {"amqp://u:p@h:99/v", "amqp://u@h:99/v"},
      {"amqp://u:p@[::1]:99/v", "amqp://u@[::1]:99/v"},
      {"amqp://127.0.0.1", "amqp://guest@127.0.0.1:5672"},
  };
  for (const auto& [text, name] : cases) {
    EXPECT_EQ(ParseAddress(text, "here").Name(), name) << text;
    EXPECT_EQ(ParseAddress(text, "here").heartbeat, 30) << text;
  }
}

TEST(BrokerAddress, WhatIsNoneIsRefusedWithoutThePassword) {
  for (const std::string text : {"",
                                 "amqp",
                                 "amqp:",
                                 "http://u:hidden@h",
                                 "u:hidden@h",
                                 "amqp://u:hidden@h:port",
                                 "amqp://u:hidden@h:0",
                                 "amqp://u:hidden@h:65536",
                                 "amqp://u:hidden@h:-1",
                                 "amqp://u:hidden@h/a/b",
                                 "amqp://u:hidden@h?heartbeat=",
                                 "amqp://u:hidden@h?heartbeat=-1",
                                 "amqp://u:hidden@h?heartbeat=3601",
                                 "amqp://u:hidden@h?heartbeat=5x",
                                 "amqp://u:hidden@h?verify=none",
                                 "amqp://u:hidden@h?",
                                 "amqp://u:hid den@h",
                                 "amqp://u:hidden@h\n",
                                 "amqp://u:hidden%@h",
                                 "amqp://u:hidden%zz@h"}) {
    try {
      const Address address = ParseAddress(text, "here");
      ADD_FAILURE() << text << " is taken for " << address.Name();
    } catch (const jobs::Error& error) {
      EXPECT_EQ(std::string(error.what()).rfind("here: ", 0), 0U) << error.what();
      EXPECT_EQ(std::string(error.what()).find("hid"), std::string::npos) << error.what();
    }
  }
  EXPECT_THROW(static_cast<void>(ParseAddress("amqp://" + std::string(5000, 'h'), "here")), jobs::Error);
}

class AddressFile : public testing::Test {
 protected:
  std::string Write(const std::string& text, mode_t mode) const {
    const std::string path = scratch_.path() + "/address";
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
  }

  ScratchDir scratch_;
};

TEST_F(AddressFile, TheFirstLineCounts) {
  EXPECT_EQ(queue::ReadAddressFile(Write("  amqp://u:p@h\t\r\nanything\n", 0600)).Name(), "amqp://u@h:5672");
}

TEST_F(AddressFile, IsForItsOwnerAndItsGroup) {
  for (const mode_t mode : {0400U, 0600U, 0440U, 0640U, 0660U}) {
    EXPECT_EQ(queue::ReadAddressFile(Write("amqp://u:p@h", mode)).Name(), "amqp://u@h:5672") << mode;
  }
}

TEST_F(AddressFile, ThatOthersMayOpenIsRefused) {
  for (const mode_t mode : {0604U, 0602U, 0644U, 0666U}) {
    EXPECT_THROW(static_cast<void>(queue::ReadAddressFile(Write("amqp://u:p@h", mode))), jobs::Error) << mode;
  }
}

TEST_F(AddressFile, ThatHoldsNoneIsToldByItsName) {
  for (const char* const text : {"", "\namqp://u:p@h", " \t", "amqp//h"}) {
    const std::string path = Write(text, 0600);
    try {
      const Address address = queue::ReadAddressFile(path);
      ADD_FAILURE() << text << address.Name();
    } catch (const jobs::Error& error) {
      EXPECT_EQ(error.place(), path);
    }
  }
  EXPECT_THROW(static_cast<void>(queue::ReadAddressFile(scratch_.path() + "/none")), jobs::Error);
  EXPECT_THROW(static_cast<void>(queue::ReadAddressFile(scratch_.path())), jobs::Error);
}

}  // namespace
