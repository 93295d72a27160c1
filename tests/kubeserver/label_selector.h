#pragma once

// Label and field selectors as the API server parses them from list and
// watch queries.

#include <boost/json/object.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace tarvex::kubeserver {

class LabelSelector {
 public:
  enum class Op { kEquals, kNotEquals, kIn, kNotIn, kExists, kDoesNotExist };
  struct Requirement {
    std::string key;
    Op op;
    std::vector<std::string> values;
  };

  // "a=b,c!=d,e in (f,g),h notin (i),j,!k"; an empty text selects everything.
  static util::Result<LabelSelector> Parse(std::string_view text);

  bool Matches(const boost::json::object& labels) const;
  bool Empty() const { return requirements_.empty(); }
  const std::vector<Requirement>& Requirements() const { return requirements_; }

 private:
  std::vector<Requirement> requirements_;
};

class FieldSelector {
 public:
  struct Requirement {
    // dotted path into the object: metadata.name, status.phase
    std::string path;
    bool equals;
    std::string value;
  };

  // "metadata.name=x,status.phase!=Running"
  static util::Result<FieldSelector> Parse(std::string_view text);

  bool Matches(const boost::json::object& object) const;
  bool Empty() const { return requirements_.empty(); }
  // The value a requirement metadata.name=X pins, or empty.
  std::string PinnedName() const;

 private:
  std::vector<Requirement> requirements_;
};

}  // namespace tarvex::kubeserver
