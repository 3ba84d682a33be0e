// SPDX-License-Identifier: MIT
// The subcommands without a broker: what they refuse, and that a password is never told.
#include "run_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Nobody listens on this port of loopback.
constexpr const char* kNobody = "amqp://u:hidden@127.0.0.1:1";

CommandResult Submit(std::vector<std::string> arguments, const std::string& address = kNobody) {
  arguments.insert(arguments.begin(), {"submit", "-"});
  return RunCommand(arguments, "{}\n", {{"TOVKIT_AMQP_URL", address}});
}

TEST(QueueCommands, WhatMakesNoSenseIsAUsageError) {
  const std::vector<std::vector<std::string>> cases = {
      {"worker"},
      {"worker", "--queue", "q"},
      {"worker", "--queue", "q", "--result-queue", "q"},
      {"worker", "--queue", "q", "--result-queue", "r", "--inline", "-C", "x"},
      {"worker", "--queue", "q", "--result-queue", "r", "--prefetch", "0"},
      {"worker", "--queue", "q", "--result-queue", "r", "--max-message", "1"},
      {"worker", "--queue", "q", "--result-queue", "r", "--max-inline", "1G"},
      {"worker", "--queue", "q", "--result-queue", "r", "--idle-exit", "0"},
      {"worker", "--queue", std::string(256, 'q'), "--result-queue", "r"},
      {"submit", "-"},
      {"submit", "-", "--queue", "q", "--results", "r"},
      {"submit", "-", "--queue", "q", "--result-queue", "q"},
      {"submit", "-", "--queue", "q", "--result-queue", "r", "--resume"},
  };
  for (const auto& arguments : cases) {
    const CommandResult result = RunCommand(arguments, "", {{"TOVKIT_AMQP_URL", kNobody}});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(QueueCommands, HelpNamesEveryOption) {
  const std::string submit = RunCommand({"submit", "--help"}).out;
  for (const char* const option : {"--amqp-file", "--ca-file", "--queue", "--result-queue", "--declare",
                                   "--results", "--resume", "--directory", "--patience", "--progress"}) {
    EXPECT_NE(submit.find(option), std::string::npos) << option;
  }
}

TEST(QueueCommands, AnAddressIsNeeded) {
  const CommandResult result = Submit({"--queue", "q"}, "");
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("--amqp-file or TOVKIT_AMQP_URL"), std::string::npos) << result.err;
}

TEST(QueueCommands, TellWhereNobodyListensWithoutThePassword) {
  const CommandResult result = Submit({"--queue", "q"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("tovkit: amqp://u@127.0.0.1:1: cannot connect: ", 0), 0U) << result.err;
  EXPECT_EQ(result.err.find("hidden"), std::string::npos);
}

TEST(QueueCommands, TheFileOfTheAddressGoesBeforeTheEnvironment) {
  const ScratchDir scratch;
  const std::string path = scratch.path() + "/address";
  std::ofstream(path) << "nonsense hidden\n";
  const CommandResult open = Submit({"--queue", "q", "--amqp-file", path});
  EXPECT_EQ(open.status, 1);
  EXPECT_NE(open.err.find("everybody on this machine"), std::string::npos) << open.err;
  chmod(path.c_str(), 0600);
  const CommandResult nonsense = Submit({"--queue", "q", "--amqp-file", path});
  EXPECT_EQ(nonsense.status, 1);
  EXPECT_EQ(nonsense.err.rfind("tovkit: " + path + ": ", 0), 0U) << nonsense.err;
  EXPECT_EQ(nonsense.err.find("hidden"), std::string::npos) << nonsense.err;
}

TEST(QueueCommands, CertificatesThatCannotBeReadAreToldByTheirFile) {
  const CommandResult result =
      Submit({"--queue", "q", "--ca-file", "/nowhere/ca.pem"}, "amqps://u:hidden@127.0.0.1:1");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tovkit: /nowhere/ca.pem: no certificates of authorities can be read\n");
}

}  // namespace
