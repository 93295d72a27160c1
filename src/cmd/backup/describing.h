#pragma once

// The one body of `snapshot backup describe NAME` and `snapshot restore
// describe NAME`: one Velero object, as an aligned block or, with -o json or
// yaml, the object itself. A describingKind says what tells the two apart.

#include <boost/json/object.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backup/interface.h"
#include "cli/choice_value.h"
#include "cli/command.h"
#include "cmd/backup/list_output.h"
#include "cmd/util/iostreams.h"
#include "factory/factory.h"

namespace tarvex::cmd::backup {

struct describingKind {
  const char* shortDesc;
  const char* longDesc;
  const char* example;
  // Put before the client's error: "could not describe backup".
  const char* failure;
  std::function<util::Result<boost::json::object>(tarvex::backup::Interface& client, const std::string& name)>
      get;
  std::function<std::vector<tableRow>(const boost::json::object& object)> rows;
};

struct describingOptions {
  describingOptions(cmd::IOStreams s, factory::Factory& f, const describingKind& k)
      : streams(s), factory(f), kind(k) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  const describingKind& kind;
  std::string name;
  std::string namespace_ = "velero";
  cli::ChoiceValue output{{"text", "json", "yaml"}, "text", "output", "string"};

  util::Status Complete(const cli::Args& args);
  util::Status Run();
};

// The command "describe NAME" over the options record o.
std::unique_ptr<cli::Command> newDescribingCommand(std::shared_ptr<describingOptions> o);

}  // namespace tarvex::cmd::backup
