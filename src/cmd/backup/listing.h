#pragma once

// The one body of `snapshot list` and `snapshot restore history`: the
// client's records as the aligned table, or, with -o wide, json or yaml,
// Velero's objects themselves. A listingKind says what tells the two apart.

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

struct listingKind {
  const char* use;
  const char* shortDesc;
  const char* namespaceHelp;
  // Put before the client's error: "could not get backup list".
  const char* failure;
  tableRow header;
  // The columns -o wide adds after the header's.
  tableRow wideHeader;
  // The table's rows, from the client's records.
  std::function<util::Result<std::vector<tableRow>>(tarvex::backup::Interface& client)> rows;
  // The objects themselves, oldest first.
  std::function<util::Result<std::vector<boost::json::object>>(tarvex::backup::Interface& client)> objects;
  // A row of the wide table: the header's cells, then the added ones.
  std::function<tableRow(const boost::json::object& object)> wideRow;
};

struct listingOptions {
  listingOptions(cmd::IOStreams s, factory::Factory& f, const listingKind& k, std::string ns)
      : streams(s), factory(f), kind(k), namespace_(std::move(ns)) {}

  cmd::IOStreams streams;
  factory::Factory& factory;
  const listingKind& kind;
  bool noHeaders = false;
  std::string namespace_;  // empty: the client's own ("velero")
  cli::ChoiceValue output{{"table", "wide", "json", "yaml"}, "table", "output", "string"};

  util::Status Run();
};

// The command over the options record o, which it shares with its run action.
std::unique_ptr<cli::Command> newListingCommand(std::shared_ptr<listingOptions> o);

}  // namespace tarvex::cmd::backup
