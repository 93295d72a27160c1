#pragma once

// Proves that a printed YAML document reads back to the tree it was printed
// from, with the same types, by our own reader and by Debian's python3-yaml
// (a strict YAML 1.1 reader that turns yes, 1e3, ~ and dates into other
// types).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cmd/manifest/test_support_test.h"
#include "encoding/json_writer.h"
#include "encoding/node.h"
#include "encoding/yaml_reader.h"

namespace tarvex::cmd::manifest::testing {

// Each document against the tree it was printed from; python3 runs once for
// all of them.
inline void ExpectReadsBack(const std::vector<std::pair<std::string, encoding::Node>>& docs) {
  TempDir dir;
  std::string args;
  for (size_t i = 0; i < docs.size(); ++i) {
    const auto& [yaml, want] = docs[i];
    SCOPED_TRACE(yaml);
    auto doc = encoding::ParseYAML(yaml);
    if (!doc.ok()) {
      ADD_FAILURE() << "the reader refused the document: " << doc.error().Message();
      continue;
    }
    // The reader resolves plain scalars as YAML 1.1 does, so a text that
    // could pass for a boolean, a number or null must have been quoted.
    EXPECT_EQ(*doc, want);
    args += " '" + dir.Write("doc" + std::to_string(i) + ".yaml", yaml) + "'";
    args += " '" + dir.Write("want" + std::to_string(i) + ".json", encoding::ToJSON(want)) + "'";
  }
  std::string script = dir.Write("check.py",
                                 "import json, sys, yaml\n"
                                 "ok = True\n"
                                 "for y, j in zip(sys.argv[1::2], sys.argv[2::2]):\n"
                                 "    got = json.dumps(yaml.safe_load(open(y)), sort_keys=True)\n"
                                 "    want = json.dumps(json.load(open(j)), sort_keys=True)\n"
                                 "    if got != want:\n"
                                 "        print(y, got, '!=', want)\n"
                                 "        ok = False\n"
                                 "sys.exit(0 if ok else 1)\n");
  std::string command = "/usr/bin/python3 '" + script + "'" + args;
  EXPECT_EQ(std::system(command.c_str()), 0) << "python3-yaml reads a document differently";
}

inline void ExpectReadsBack(const std::string& yaml, const encoding::Node& want) {
  ExpectReadsBack({{yaml, want}});
}

// Texts a YAML 1.1 or 1.2 reader may take for something else.
inline const std::vector<std::string>& TrickyTexts() {
  static const std::vector<std::string> texts = {
      "true",
      "False",
      "yes",
      "No",
      "on",
      "OFF",
      "y",
      "n",
      "~",
      "null",
      "Null",
      "",
      "1",
      "-1",
      "012",
      "0o17",
      "0x1F",
      "1.5",
      "1e3",
      ".inf",
      "-.Inf",
      ".NaN",
      "1_000",
      "190:20:30",
      "2001-12-14",
      "2001-12-14t21:59:43.10-05:00",
      "2001-12-14 21:59:43.10 -5",
      " lead",
      "trail ",
      "a: b",
      "- x",
      "#c",
      "'q",
      "\"dq",
      "multi\nline",
      "tab\there",
      "[a]",
      "{a}",
      "&anchor",
      "*alias",
      "!tag",
      "%percent",
      "@at",
      "`tick",
      "|",
      ">",
      "?",
      "-",
      "=",
      "<<",
      "Server=db;Password=a#b",
      "dGV4dA==",
  };
  return texts;
}

}  // namespace tarvex::cmd::manifest::testing
