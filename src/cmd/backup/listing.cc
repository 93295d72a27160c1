#include "cmd/backup/listing.h"

#include "cmd/backup/backup_client.h"

namespace tarvex::cmd::backup {

util::Status listingOptions::Run() {
  TARVEX_ASSIGN_OR_RETURN(auto client, getBackupClient(factory, namespace_));
  auto failed = [this](const util::Error& err) {
    return util::WrapText(err, fmt::format("{}: {}", kind.failure, err.Message()));
  };
  const std::string format = output.String();
  if (format == "table") {
    auto rows = kind.rows(*client);
    if (!rows.ok()) return failed(rows.error());
    printTable(kind.header, *rows, noHeaders, streams.Out);
    return util::Ok();
  }
  auto objects = kind.objects(*client);
  if (!objects.ok()) return failed(objects.error());
  if (format != "wide") return printObjectList(*objects, format, streams.Out);
  tableRow header = kind.header;
  header.insert(header.end(), kind.wideHeader.begin(), kind.wideHeader.end());
  std::vector<tableRow> rows;
  rows.reserve(objects->size());
  for (const auto& obj : *objects) rows.push_back(kind.wideRow(obj));
  printTable(header, rows, noHeaders, streams.Out);
  return util::Ok();
}

std::unique_ptr<cli::Command> newListingCommand(std::shared_ptr<listingOptions> o) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = o->kind.use;
  cmd->short_desc = o->kind.shortDesc;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  auto& flags = cmd->Flags();
  flags.Bool(&o->noHeaders, "no-headers", "", "if true, print output without headers");
  flags.String(&o->namespace_, "namespace", "n", o->kind.namespaceHelp);
  flags.Var(&o->output, "output", "o", "output format. one of [table,wide,json,yaml]");
  flags.MarkHidden("no-headers");
  flags.MarkHidden("namespace");
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::backup
