// SPDX-License-Identifier: MIT
// Arguments are seen by everybody on the machine, so an address, which may hold a password, is none.
#include "broker_options.h"

#include "error.h"

#include <unistd.h>

#include <cstdlib>

namespace cli {

namespace {

constexpr const char* kVariable = "TOVKIT_AMQP_URL";
constexpr std::size_t kLongestQueueName = 255;

std::string CheckQueueName(const std::string& name) {
  if (name.empty()) return "the value is empty";
  return name.size() > kLongestQueueName ? "the name is longer than 255 bytes" : "";
}

std::string HostName() {
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  return name;
}

}  // namespace

void AddBrokerOptions(CLI::App& command, BrokerOptions& options) {
  command
      .add_option(
          "--amqp-file", options.amqpFile,
          "The file with the address of the broker, amqps://USER:PASSWORD@HOST/VHOST (default: that in "
          "TOVKIT_AMQP_URL)")
      ->type_name("FILE");
  command
      .add_option("--ca-file", options.settings.caFile,
                  "Certificates of authorities to trust with amqps (default: those of the system)")
      ->type_name("FILE");
  command.add_option("--queue", options.jobQueue, "The queue of jobs")
      ->type_name("NAME")
      ->required()
      ->check(CLI::Validator(CheckQueueName, ""));
  command.add_option("--result-queue", options.resultQueue, "The queue of results")
      ->type_name("NAME")
      ->check(CLI::Validator(CheckQueueName, ""));
  command.add_flag("--declare", options.declare,
                   "Make the queues where they are not there: durable, what is rejected goes to NAME.dead");
}

void ReadBrokerAddress(BrokerOptions& options) {
  const char* const variable = std::getenv(kVariable);
  if (!options.amqpFile.empty()) {
    options.settings.address = queue::ReadAddressFile(options.amqpFile);
  } else if (variable != nullptr && *variable != '\0') {
    options.settings.address = queue::ParseAddress(variable, kVariable);
  } else {
    throw UsageError(std::string("the address of a broker is needed: --amqp-file or ") + kVariable);
  }
  options.settings.name = "tovkit on " + HostName() + ", process " + std::to_string(getpid());
}

}  // namespace cli
